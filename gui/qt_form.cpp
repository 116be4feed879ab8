/*
 * Turns a dialog template into Qt widgets and lets the core drive them by control id. The
 * constructor lays out the header grid, puts each group in the column named by its layout_column,
 * hides groups past the template's edge behind a "More settings" button, and adds the footer. Make
 * creates each widget, records it in widgets_ under its id and wires its user signals to Notify,
 * which passes (id, code) to the one handler set by SetCommandHandler. The accessors look an id up
 * and cast it to the widget type they need. For an unknown id or a different widget type, setters
 * do nothing and getters return empty, false or -1.
 */
#include "gui/qt_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/artwork.h"

namespace morvane {
namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

QGridLayout* Grid(QWidget* w) {
  auto* grid = new QGridLayout(w);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(3);
  grid->setContentsMargins(4, 4, 4, 4);
  return grid;
}

}  // namespace

QtForm::QtForm(const DialogTemplate& dialog, QWidget* host)
    : QObject(host), template_id_(dialog.id), host_(host) {
  auto* outer = new QVBoxLayout(host);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(6);

  if (!dialog.header.empty()) {
    auto* header = new QWidget(host);
    auto* grid = Grid(header);
    for (const auto& c : dialog.header) grid->addWidget(Make(c, header), c.row, c.column, 1, c.span);
    // An empty stretching column after the last used one packs the header controls to the left.
    grid->setColumnStretch(grid->columnCount(), 1);
    outer->addWidget(header);
  }

  // Groups of the visible area, in columns.
  auto* columns = new QHBoxLayout;
  columns->setSpacing(4);
  // Keyed by layout_column, so columns run left to right by index whatever the order of the
  // groups, and an unused index leaves no empty column. Each layout is created on first use.
  std::map<int, QVBoxLayout*> column_layouts;
  auto column = [&](int index) {
    auto& layout = column_layouts[index];
    if (!layout) {
      layout = new QVBoxLayout;
      layout->setSpacing(4);
    }
    return layout;
  };

  // Beyond the template's edge: a collapsible panel, closed at start.
  QWidget* more_panel = nullptr;
  QHBoxLayout* more_layout = nullptr;

  for (const auto& group : dialog.groups) {
    QWidget* box;
    // Only a group box with an id is registered, so Text and SetText can reach its title; a plain
    // frame can't be reached by id.
    if (group.box.kind == ControlKind::GroupBox) {
      auto* g = new QGroupBox(Q(group.box.caption), host);
      if (group.box.id != kNoId) {
        g->setObjectName(QString("ctl_%1").arg(group.box.id));
        g->setProperty("controlId", group.box.id);
        g->setProperty("templateCaption", Q(group.box.caption));
        widgets_[group.box.id] = g;
      }
      box = g;
    } else {
      auto* f = new QFrame(host);
      f->setFrameShape(QFrame::StyledPanel);
      box = f;
    }
    if (group.flowing_rows) {
      auto* rows = new QVBoxLayout(box);
      rows->setSpacing(3);
      rows->setContentsMargins(4, 4, 4, 4);
      // Controls are sorted by row, then by column; span plays no part in this branch.
      std::map<int, std::map<int, const ControlSpec*>> by_row;
      for (const auto& c : group.controls) by_row[c.row][c.column] = &c;
      for (auto& [row, cells] : by_row) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        // A row that starts further right continues the row above it.
        if (!cells.empty() && cells.begin()->first > 0) line->addSpacing(48);
        for (auto& [col, c] : cells) line->addWidget(Make(*c, box));
        line->addStretch(1);
        rows->addLayout(line);
      }
    } else {
      auto* grid = Grid(box);
      for (const auto& c : group.controls)
        grid->addWidget(Make(c, box), c.row, c.column, 1, c.span);
    }

    // The first such group creates the panel, and later ones line up beside it, aligned to the
    // top.
    if (group.beyond_edge) {
      if (!more_panel) {
        more_panel = new QWidget(host);
        more_layout = new QHBoxLayout(more_panel);
        more_layout->setContentsMargins(0, 0, 0, 0);
      }
      more_layout->addWidget(box, 0, Qt::AlignTop);
    } else {
      column(group.layout_column)->addWidget(box);
    }
  }

  if (!dialog.footer.empty()) {
    auto* footer = new QWidget(host);
    auto* grid = Grid(footer);
    for (const auto& c : dialog.footer) grid->addWidget(Make(c, footer), c.row, c.column, 1, c.span);
    // The status pane sits below the calibration groups.
    column(column_layouts.empty() ? 0 : 2)->addWidget(footer);
  }

  for (auto& [index, layout] : column_layouts) {
    // The stretch at the bottom of each column keeps its boxes at the top.
    layout->addStretch(1);
    columns->addLayout(layout);
  }
  if (!column_layouts.empty()) outer->addLayout(columns);

  if (more_panel) {
    auto* toggle = new QToolButton(host);
    toggle->setObjectName("moreSettings");
    toggle->setText("More settings");
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setAutoRaise(true);
    more_layout->addStretch(1);
    more_panel->setVisible(false);
    // The panel is the connection's context, so the connection ends when the panel is destroyed.
    // The arrow points down while the panel is open.
    QObject::connect(toggle, &QToolButton::toggled, more_panel, [toggle, more_panel](bool open) {
      toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
      more_panel->setVisible(open);
    });
    outer->addWidget(toggle, 0, Qt::AlignLeft);
    outer->addWidget(more_panel);
  }
  outer->addStretch(1);
}

// A control with kNoId is built and shown but can't be reached by id. A repeated id replaces the
// earlier widget in widgets_, which leaves the first one on screen but out of reach.
QWidget* QtForm::Make(const ControlSpec& item, QWidget* parent) {
  const QString caption = Q(item.caption);
  QWidget* w = nullptr;
  const int id = item.id;
  switch (item.kind) {
    case ControlKind::Static: {
      auto* label = new QLabel(caption, parent);
      if (item.shows_value) {
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // For value boxes, span 3 gives at least 186 pixels; a single one-line cell gets between
        // 40 and 120.
        label->setMinimumWidth(item.span > 1 ? 62 * item.span : 40);
        if (item.span == 1 && item.lines == 1) label->setMaximumWidth(120);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      }
      // A multi-line static uses the fixed font. With 8 lines it needs 8 line spacings plus 6
      // pixels of height and the width of 26 Ms; up to 6 lines take 35 Ms.
      if (item.lines > 1) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        label->setFont(mono);
        label->setMinimumHeight(QFontMetrics(mono).lineSpacing() * item.lines + 6);
        label->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QString(item.lines > 6 ? 26 : 35, 'M')));
      }
      w = label;
      break;
    }
    case ControlKind::Frame: {
      auto* line = new QFrame(parent);
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      w = line;
      break;
    }
    case ControlKind::Edit:
    case ControlKind::ReadOnlyEdit: {
      // The caption becomes the edit's initial text.
      auto* edit = new QLineEdit(caption, parent);
      edit->setReadOnly(item.kind == ControlKind::ReadOnlyEdit);
      edit->setMinimumWidth(44);
      // Numbers are short: a single-column box stays narrow so the groups fit
      // side by side on a laptop screen.
      edit->setMaximumWidth(item.span == 1 ? 66 : 50 + 72 * item.span);
      // Example: span 2 gives an edit between 80 and 194 pixels wide; span 1 gives between 44 and
      // 66.
      if (item.span > 1) edit->setMinimumWidth(36 + 22 * item.span);
      // Lets eventFilter report kKillFocus when the edit loses focus.
      edit->installEventFilter(this);
      // textEdited fires only for the user's typing, so SetText never sends kTextEdited.
      QObject::connect(edit, &QLineEdit::textEdited, this, [this, id] { Notify(id, kTextEdited); });
      w = edit;
      break;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(caption, parent);
      QObject::connect(button, &QPushButton::clicked, this, [this, id] { Notify(id, kClicked); });
      w = button;
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(caption, parent);
      // clicked comes from the user or from Click, not from SetChecked, so setting a state from
      // code sends nothing.
      QObject::connect(box, &QCheckBox::clicked, this, [this, id] { Notify(id, kClicked); });
      w = box;
      break;
    }
    case ControlKind::Radio: {
      auto* radio = new QRadioButton(caption, parent);
      QObject::connect(radio, &QRadioButton::clicked, this, [this, id] { Notify(id, kClicked); });
      w = radio;
      break;
    }
    case ControlKind::Combo: {
      auto* combo = new QComboBox(parent);
      combo->setMinimumWidth(160);
      combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      // activated fires only on a user's choice, so ComboSelect sends no kSelChange.
      QObject::connect(combo, &QComboBox::activated, this, [this, id] { Notify(id, kSelChange); });
      w = combo;
      break;
    }
    // A group box built from a control spec has no signals to forward.
    case ControlKind::GroupBox:
      w = new QGroupBox(caption, parent);
      break;
    case ControlKind::Picture: {
      auto* picture = new QLabel(parent);
      picture->setPixmap(FormPicture());
      w = picture;
      break;
    }
    case ControlKind::Progress:
      w = new QProgressBar(parent);
      break;
  }
  // Hidden controls are still registered, so SetVisible can show them later.
  if (item.hidden) w->setVisible(false);
  // Every widget keeps its template caption, whether or not it has an id.
  w->setProperty("templateCaption", caption);
  if (id != kNoId) {
    w->setObjectName(QString("ctl_%1").arg(id));
    w->setProperty("controlId", id);
    widgets_[id] = w;
  }
  return w;
}

QWidget* QtForm::Widget(int id) const {
  auto it = widgets_.find(id);
  return it == widgets_.end() ? nullptr : it->second;
}

// Any watched object that carries a controlId reports losing focus, but only edits install this
// filter. The event is then handed to QObject::eventFilter.
bool QtForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    QVariant id = watched->property("controlId");
    if (id.isValid()) Notify(id.toInt(), kKillFocus);
  }
  return QObject::eventFilter(watched, event);
}

// With no handler set, commands are dropped.
void QtForm::Notify(int id, int code) {
  if (handler_) handler_(id, code);
}

// Tried in order: edit, label, any button (push, check or radio), the combo's current item, the
// group title. An unknown id yields an empty string.
std::string QtForm::Text(int id) const {
  QWidget* w = Widget(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title().toStdString();
  return {};
}

void QtForm::SetText(int id, const std::string& text) {
  QWidget* w = Widget(id);
  if (!w) return;
  const QString t = Q(text);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(t);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(t);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(t);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(t);
  }
  // Shown at once, also while a command holds the event loop.
  if (w->isVisible()) w->repaint();
}

bool QtForm::Checked(int id) const {
  auto* b = qobject_cast<QAbstractButton*>(Widget(id));
  return b && b->isChecked();
}

void QtForm::SetChecked(int id, bool checked) {
  if (auto* b = qobject_cast<QAbstractButton*>(Widget(id))) b->setChecked(checked);
}

bool QtForm::Enabled(int id) const {
  QWidget* w = Widget(id);
  return w && w->isEnabled();
}

void QtForm::SetEnabled(int id, bool enabled) {
  if (QWidget* w = Widget(id)) w->setEnabled(enabled);
}

bool QtForm::Visible(int id) const {
  QWidget* w = Widget(id);
  // isHidden reflects only an explicit hide, such as SetVisible(false) or the template's hidden
  // flag, not whether the window is on screen.
  return w && !w->isHidden();
}

void QtForm::SetVisible(int id, bool visible) {
  if (QWidget* w = Widget(id)) w->setVisible(visible);
}

void QtForm::Click(int id) {
  if (auto* b = qobject_cast<QAbstractButton*>(Widget(id))) b->click();
}

void QtForm::SetFocus(int id) {
  if (QWidget* w = Widget(id)) w->setFocus(Qt::OtherFocusReason);
}

void QtForm::SetMaxLength(int id, int length) {
  // A length of zero or less restores 32767, which is also the edit's limit at start.
  if (auto* e = qobject_cast<QLineEdit*>(Widget(id))) e->setMaxLength(length > 0 ? length : 32767);
}

// Sets the title of the host's top-level window, so on the main form it retitles the main window.
void QtForm::SetTitle(const std::string& title) { host_->window()->setWindowTitle(Q(title)); }

void QtForm::ComboClear(int id) {
  if (auto* c = qobject_cast<QComboBox*>(Widget(id))) c->clear();
}

void QtForm::ComboAdd(int id, const std::string& text) {
  if (auto* c = qobject_cast<QComboBox*>(Widget(id))) c->addItem(Q(text));
}

void QtForm::ComboSelect(int id, int index) {
  if (auto* c = qobject_cast<QComboBox*>(Widget(id))) {
    c->setCurrentIndex(index);
    // Painted at once, as SetText does.
    c->repaint();
  }
}

int QtForm::ComboSelection(int id) const {
  auto* c = qobject_cast<QComboBox*>(Widget(id));
  // Returns -1 for an unknown id or a widget that is not a combo; Qt also gives -1 for an empty
  // combo.
  return c ? c->currentIndex() : -1;
}

std::vector<std::string> QtForm::ComboItems(int id) const {
  std::vector<std::string> items;
  if (auto* c = qobject_cast<QComboBox*>(Widget(id)))
    for (int i = 0; i < c->count(); ++i) items.push_back(c->itemText(i).toStdString());
  return items;
}

void QtForm::SetProgress(int id, int position, int maximum) {
  if (auto* p = qobject_cast<QProgressBar*>(Widget(id))) {
    // Example: position 30 with maximum 120 shows 25%; a maximum of 0 gives Qt's busy indicator.
    p->setRange(0, maximum);
    p->setValue(position);
    p->repaint();
  }
}

}  // namespace morvane
