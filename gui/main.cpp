// Morvane's window. Options exist for the launcher and for unattended runs;
// everything else about a tag lives in its body.

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

#include "gui/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Dralo");
  QApplication::setApplicationName("Morvane");
  QApplication::setApplicationVersion("2.13");

  QCommandLineParser parser;
  parser.setApplicationDescription("Service tool for animal-borne telemetry tags.");
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption port_option("port", "Serial device of the tag (stored as the chosen port).",
                                 "device");
  QCommandLineOption settings_option("settings", "Settings file to use instead of the user's.",
                                     "file");
  QCommandLineOption shot_option("screenshot", "Save a picture of the window to this file.",
                                 "png");
  QCommandLineOption quit_option("quit-after", "Close the window after this many milliseconds.",
                                 "ms");
  QCommandLineOption connect_option("connect", "Switch the link on at start, as Connect would.");
  parser.addOptions({port_option, settings_option, shot_option, quit_option, connect_option});
  parser.process(app);

  auto settings = morvane::MakeQtSettings(parser.value(settings_option).toStdString());
  morvane::ControllerOptions options;
  // The options' default port is kept unless --port is given.
  if (parser.isSet(port_option)) options.port = parser.value(port_option).toStdString();

  morvane::MainWindow window(*settings, options);
  window.show();
  window.shell().Init();
  if (parser.isSet(connect_option)) {
    // Queued behind the start-up step, so the link opens on the chosen baud rate.
    QTimer::singleShot(0, &window, [&window] { window.ui().MainForm().Click(235); });
  }

  // Without --quit-after, the window stays open and --screenshot has no effect, because the
  // picture is taken only in the timed close.
  if (parser.isSet(quit_option)) {
    // toInt gives 0 for text that is not a number, so a bad value closes the window on the next
    // turn of the event loop.
    const int after = parser.value(quit_option).toInt();
    const QString shot = parser.value(shot_option);
    // shot is copied into the lambda because it goes out of scope when this block ends, before the
    // timer fires.
    QTimer::singleShot(after, &window, [&window, shot] {
      // The window's contents are grabbed just before closing. A failed save is reported on
      // stderr, and the window still closes.
      if (!shot.isEmpty()) {
        if (window.grab().save(shot))
          std::printf("Screenshot: %s\n", qPrintable(shot));
        else
          std::fprintf(stderr, "Could not save the screenshot to %s\n", qPrintable(shot));
      }
      window.close();
    });
  }
  // Runs until the window closes; the process exit code is the event loop's.
  return app.exec();
}
