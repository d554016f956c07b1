// What widens with the window and what stays put.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMap>

#include "MainWindowFixture.h"
#include "TreeFrU.h"

namespace {

QMap<QString, QRect> Geometries(TMainF& F) {
  QMap<QString, QRect> g;
  for (QWidget* page : {F.SearchTS, F.ListTS, F.TreeTS, F.SettingsTS, F.TabSheet1}) {
    F.PageControl1->setCurrentWidget(page);
    // Pages of the help page control get their size when they are shown.
    for (QWidget* inner : {F.TabSheet3, F.TabSheet2}) {
      F.PageControl2->setCurrentWidget(inner);
      QApplication::processEvents();
      for (QWidget* w : page->findChildren<QWidget*>()) {
        // The diagram frame's own controls have names of their own (its Panel1 among them).
        if (w != F.TreeFr && F.TreeFr->isAncestorOf(w)) continue;
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")) &&
            w->isVisible())
          g[w->objectName()] = w->geometry();
      }
    }
  }
  g[QStringLiteral("PageControl1")] = F.PageControl1->geometry();
  g[QStringLiteral("SearchTS")] = F.SearchTS->geometry();
  return g;
}

}  // namespace

TEST_F(MainWindowTest, AWiderWindowWidensThePagesListDiagramAndBottomGroup) {
  TMainF& f = Open();
  f.SearchGB->show();
  f.DirErrorsGB->show();
  const QMap<QString, QRect> before = Geometries(f);
  const int dw = 200, dh = 100;
  f.resize(780 + dw, 540 + dh);
  QApplication::processEvents();
  const QMap<QString, QRect> after = Geometries(f);

  // Widen and heighten: they fill their parents.
  for (const char* name :
       {"PageControl1", "SearchTS", "ListView", "TreeFr", "PageControl2", "Memo1", "Memo2"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(after[name], before[name].adjusted(0, 0, dw, dh));
  }
  // Widen only.
  for (const char* name : {"Panel1", "DirErrorsGB", "DirErrorsMemo", "SearchGauge"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(after[name], before[name].adjusted(0, 0, dw, 0));
  }
  // Along the bottom of the page, full width.
  EXPECT_EQ(after["SearchGB"], before["SearchGB"].adjusted(0, dh, dw, dh));
  EXPECT_EQ(after["SearchGB"].bottom(), after["SearchTS"].height() - 1);
  // Cancel keeps its distance to the group's right edge.
  EXPECT_EQ(after["CancelScanBtn"], before["CancelScanBtn"].translated(dw, 0));
  EXPECT_EQ(after["SearchGB"].width() - after["CancelScanBtn"].right(),
            before["SearchGB"].width() - before["CancelScanBtn"].right());
  // The rest stays put.
  for (const char* name : {"Label1", "DirectoryCB", "StartBtn", "GroupBox1", "FsInfoMemo",
                           "CurrentDirL", "DupecheckCB", "GroupBox2", "BackgroundBtn", "Color4Btn",
                           "ListSpin", "TreeSpin", "Label2", "Label3"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(after[name], before[name]);
  }

  f.resize(780, 540);
  QApplication::processEvents();
  EXPECT_EQ(Geometries(f), before) << "and back again";
}
