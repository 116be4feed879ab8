#include <QSettings>
#include <QString>

#include "platform/settings.h"

namespace morvane {
namespace {

class QtSettings : public Settings {
 public:
  explicit QtSettings(const std::string& ini_path)
      : settings_(ini_path.empty()
                      ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                    "Dralo", "Morvane")
                      : std::make_unique<QSettings>(QString::fromStdString(ini_path),
                                                    QSettings::IniFormat)) {}

  std::optional<std::uint32_t> ReadNumber(const std::string& name) override {
    // A value that is not a whole number in 32 bits counts as missing, like a
    // registry value of the wrong size.
    QVariant v = settings_->value(QString::fromStdString(name));
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    qulonglong n = v.toString().trimmed().toULongLong(&ok, 10);
    if (!ok || n > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(n);
  }

  std::optional<std::string> ReadText(const std::string& name) override {
    QVariant v = settings_->value(QString::fromStdString(name));
    if (!v.isValid() || !v.canConvert<QString>()) return std::nullopt;
    return v.toString().toStdString();
  }

  bool WriteNumber(const std::string& name, std::uint32_t value) override {
    settings_->setValue(QString::fromStdString(name), static_cast<qulonglong>(value));
    return Commit();
  }

  bool WriteText(const std::string& name, const std::string& value) override {
    settings_->setValue(QString::fromStdString(name), QString::fromStdString(value));
    return Commit();
  }

 private:
  bool Commit() {
    settings_->sync();
    // A format error is left over from loading a damaged file, which the write
    // has just replaced; only an access error means the value was not kept.
    return settings_->status() != QSettings::AccessError;
  }

  std::unique_ptr<QSettings> settings_;
};

}  // namespace

std::unique_ptr<Settings> MakeQtSettings(const std::string& ini_path) {
  return std::make_unique<QtSettings>(ini_path);
}

}  // namespace morvane
