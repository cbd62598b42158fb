// The application's current hint. A hint is "short|long" (or one text that serves as both);
// controls carry it in the property kHintProperty, actions in their data as set by SetHint.
// The current hint is the long form of the hint of the highlighted menu item, or else of the
// control under the mouse, or, when that control has none, of its nearest parent that has one.
// HintChanged fires only when the current hint really changes, so a message another command put
// on the status bar stays until the mouse reaches a control with a different hint.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace korvel::app {

inline constexpr const char* kHintProperty = "korvelHint";

QString ShortHint(const QString& hint);
QString LongHint(const QString& hint);

// Gives a control or an action its hint; the short part also becomes the tool tip.
void SetHint(QWidget* control, const QString& hint);
void SetHint(QAction* action, const QString& hint);
QString HintOf(const QAction* action);
// The hint that counts for a control: its own, an action's behind a tool button, or its nearest
// parent's. Empty when there is none.
QString EffectiveHint(const QWidget* control);

class HintTracker : public QObject {
  Q_OBJECT
public:
  // Follows the mouse over root's window and the menus handed to Track.
  explicit HintTracker(QWidget* root);
  ~HintTracker() override;

  void Track(QMenu* menu);
  const QString& Current() const { return FCurrent; }
  void SetCurrent(const QString& longHint);

signals:
  void HintChanged(const QString& longHint);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* FRoot;
  QString FCurrent;
  QSet<QMenu*> FMenus;
};

}  // namespace korvel::app
