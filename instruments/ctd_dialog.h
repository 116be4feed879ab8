#pragma once
// `CTDDialog`: single and continuous readings of the tag's CTD sensor, and the
// gains, offsets and calibration polynomials of its channels. In continuous
// mode the main window's monitor tick presses "Single" once a second and the
// sensor stays awake between readings; otherwise every reading is followed by
// a sleep command.

#include "instruments/instrument_host.h"

namespace morvane {

class Form;
struct CtdChannel;

class CtdDialog {
 public:
  // Sets the start-up ticks: CAL mode, pressure, temperature and conductivity.
  CtdDialog(InstrumentContext context, Form& form);
  CtdDialog(const CtdDialog&) = delete;
  CtdDialog& operator=(const CtdDialog&) = delete;

  // The first time the dialog shows: every gain, offset and calibration box is
  // read from the sensor by pressing its Read button. Later calls do nothing.
  void Shown();
  // A command of the dialog's controls.
  void Command(int id, int code);
  // Puts the sensor to sleep if it was reading continuously. Runs once.
  void Close();

  bool running() const { return running_; }
  Form& form() { return form_; }

 private:
  void Single();
  void ToggleContinuous();
  void Sleep();
  void ReadGainOffset(const CtdChannel& channel);
  void SetGainOffset(const CtdChannel& channel);
  void ReadCalibration(const CtdChannel& channel);
  void SetCalibration(const CtdChannel& channel);

  InstrumentContext c_;
  Form& form_;
  bool running_ = false;
  bool shown_once_ = false;
  bool closed_ = false;
};

}  // namespace morvane
