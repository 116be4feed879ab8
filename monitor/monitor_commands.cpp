/*
 * Lists the main form's ids that the monitor handles and routes a clicked one to its action. The
 * actions are pausing, accelerometer or battery calibration, setting the tag time, recording
 * orientation and configuring the RN42. Every other listed id runs a thermistor test and is passed
 * on with its id.
 */
#include "monitor/monitor_commands.h"

#include <algorithm>

#include "monitor/accelerometer_calibration.h"
#include "monitor/monitor_boxes.h"
#include "monitor/monitor_tick.h"
#include "monitor/tag_settings.h"
#include "monitor/thermistor_test.h"
#include "platform/ui_port.h"

namespace morvane {
namespace {

constexpr int kSetTime = 1016, kSetVertical = 372, kSetHorizontal = 171, kBatteryCalibrate = 329,
              kRn42 = 353;

constexpr int kIds[] = {box::kPauseButton,
                        136,
                        332,
                        130,
                        303,
                        306,
                        307,
                        kAccelerometerCalibrateButton,
                        kSetTime,
                        kSetVertical,
                        kSetHorizontal,
                        kBatteryCalibrate,
                        kRn42};

}  // namespace

std::span<const int> MonitorCommandIds() {
  return kIds;
}

bool IsMonitorCommand(int id) {
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

bool RunMonitorCommand(MonitorContext& c, int id, int code) {
  if (!IsMonitorCommand(id)) return false;
  // Notifications other than a click on a monitor id still return true, as handled, with nothing
  // run.
  if (code != kClicked) return true;
  switch (id) {
    case box::kPauseButton:
      TogglePause(c);
      break;
    case kAccelerometerCalibrateButton:
      CalibrateAccelerometer(c);
      break;
    case kSetTime:
      SetTagTime(c);
      break;
    case kSetVertical:
    // Both orientation buttons share one action, which is told by the id which reading to record.
    case kSetHorizontal:
      RecordOrientation(c, id);
      break;
    case kBatteryCalibrate:
      CalibrateBattery(c);
      break;
    case kRn42:
      ConfigureRn42(c);
      break;
    // Only the six thermistor-test ids in the list reach this case.
    default:
      RunThermistorTest(c, id);
      break;
  }
  return true;
}

}  // namespace morvane
