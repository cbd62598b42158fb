#include "app/qt/HintTracker.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include "window/WindowTexts.h"

namespace korvel::app {

QString ShortHint(const QString& hint) {
  return QString::fromStdString(korvel::ShortHint(hint.toStdString()));
}

QString LongHint(const QString& hint) {
  return QString::fromStdString(korvel::LongHint(hint.toStdString()));
}

void SetHint(QWidget* control, const QString& hint) {
  control->setProperty(kHintProperty, hint);
  control->setToolTip(ShortHint(hint));
}

void SetHint(QAction* action, const QString& hint) {
  action->setProperty(kHintProperty, hint);
  action->setToolTip(ShortHint(hint));
}

QString HintOf(const QAction* action) {
  return action ? action->property(kHintProperty).toString() : QString();
}

QString EffectiveHint(const QWidget* control) {
  for (auto* w = control; w; w = w->parentWidget()) {
    if (auto* button = qobject_cast<const QToolButton*>(w); button && button->defaultAction()) {
      const auto hint = HintOf(button->defaultAction());
      if (!hint.isEmpty()) return hint;
    }
    const auto hint = w->property(kHintProperty).toString();
    if (!hint.isEmpty()) return hint;
    if (w->isWindow()) break;
  }
  return {};
}

HintTracker::HintTracker(QWidget* root) : QObject(root), FRoot(root) {
  qApp->installEventFilter(this);
}

HintTracker::~HintTracker() { qApp->removeEventFilter(this); }

void HintTracker::Track(QMenu* menu) {
  FMenus.insert(menu);
  connect(menu, &QObject::destroyed, this, [this, menu] { FMenus.remove(menu); });
  connect(menu, &QMenu::hovered, this,
          [this](QAction* action) { SetCurrent(LongHint(HintOf(action))); });
  connect(menu, &QMenu::aboutToHide, this, [this] { SetCurrent({}); });
}

void HintTracker::SetCurrent(const QString& longHint) {
  if (longHint == FCurrent) return;
  FCurrent = longHint;
  emit HintChanged(FCurrent);
}

bool HintTracker::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  // A disabled item is highlighted under the mouse too, but the menu reports no hover for it:
  // the item under the mouse is looked up here.
  if (type == QEvent::MouseMove) {
    if (auto* menu = qobject_cast<QMenu*>(watched); menu && FMenus.contains(menu)) {
      const auto* move = static_cast<QMouseEvent*>(event);
      SetCurrent(LongHint(HintOf(menu->actionAt(move->position().toPoint()))));
    }
    return false;
  }
  if (type != QEvent::Enter && type != QEvent::Leave) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Menus report through Track; only the controls of the root's window count here.
  if (!widget || qobject_cast<QMenu*>(widget) || widget->window() != FRoot->window()) return false;
  if (type == QEvent::Enter)
    SetCurrent(LongHint(EffectiveHint(widget)));
  else if (widget->isWindow())
    SetCurrent({});  // the mouse left the window: no control is under it
  else  // back over the parent (a sibling it moves on to reports its own Enter next)
    SetCurrent(LongHint(EffectiveHint(widget->parentWidget())));
  return false;
}

}  // namespace korvel::app
