#pragma once
// A dialog's controls as real Qt widgets, built from its template. Widgets carry
// their control id (object name "ctl_<id>") so the core addresses them by id.

#include <QObject>
#include <QWidget>
#include <map>

#include "platform/ui_port.h"
#include "resources/dialog_template.h"

namespace morvane {

class QtForm : public QObject, public Form {
  Q_OBJECT
 public:
  // Builds the controls into `host` (which gets a layout).
  QtForm(const DialogTemplate& dialog, QWidget* host);

  int TemplateId() const override { return template_id_; }
  bool Has(int id) const override { return widgets_.count(id) != 0; }
  std::string Text(int id) const override;
  void SetText(int id, const std::string& text) override;
  bool Checked(int id) const override;
  void SetChecked(int id, bool checked) override;
  bool Enabled(int id) const override;
  void SetEnabled(int id, bool enabled) override;
  bool Visible(int id) const override;
  void SetVisible(int id, bool visible) override;
  void Click(int id) override;
  void SetFocus(int id) override;
  void SetMaxLength(int id, int length) override;
  void SetTitle(const std::string& title) override;
  void ComboClear(int id) override;
  void ComboAdd(int id, const std::string& text) override;
  void ComboSelect(int id, int index) override;
  int ComboSelection(int id) const override;
  std::vector<std::string> ComboItems(int id) const override;
  void SetProgress(int id, int position, int maximum) override;
  void SetCommandHandler(CommandHandler handler) override { handler_ = std::move(handler); }

  // A command as if the control had sent it (the dialog's close box sends Cancel).
  void Send(int id, int code) { Notify(id, code); }

  QWidget* Widget(int id) const;
  QWidget* Host() const { return host_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* Make(const ControlSpec& item, QWidget* parent);
  void Notify(int id, int code);

  int template_id_;
  QWidget* host_;
  std::map<int, QWidget*> widgets_;
  CommandHandler handler_;
};

}  // namespace morvane
