// Every control of the window with its name, kind, caption, position and size, and the state
// in which the window opens.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <string>
#include <vector>

#include "ColorPanel.h"
#include "DoSearchU.h"
#include "Gauge.h"
#include "MainWindowFixture.h"
#include "SpinEdit.h"
#include "TreeFrU.h"

namespace {

struct TControlRow {
  const char* Name;
  const char* Kind;              // class it must be or inherit
  const char* Parent;            // object name of its parent
  const char* Text;              // caption, text or title; nullptr when it has none
  int Left, Top, Width, Height;  // Width < 0: sized to its text
};

const TControlRow kControls[] = {
    {"PageControl1", "QTabWidget", "MainF", nullptr, 0, 0, 780, 540},
    {"SearchTS", "QWidget", "qt_tabwidget_stackedwidget", "Search", -1, -1, 772, 512},
    {"Label1", "QLabel", "SearchTS", "Choose a drive or directory to get quarrymap from.", 16, 32,
     -1, -1},
    {"DirectoryCB", "QComboBox", "SearchTS", "", 16, 48, 289, 21},
    {"StartBtn", "QPushButton", "SearchTS", "Get quarrymap!", 16, 88, 113, 41},
    {"OpenScanBtn", "QPushButton", "SearchTS", "Open scan...", 136, 88, 89, 41},
    {"SaveScanBtn", "QPushButton", "SearchTS", "Save scan...", 232, 88, 89, 41},
    {"GroupBox1", "QGroupBox", "SearchTS", "File system summary", 16, 136, 185, 209},
    {"FsInfoMemo", "QPlainTextEdit", "GroupBox1", "", 2, 15, 181, 192},
    {"SearchGB", "QGroupBox", "SearchTS", "Scanning, please wait", 0, 439, 772, 73},
    {"SearchGauge", "TGauge", "SearchGB", nullptr, 2, 48, 768, 23},
    {"CurrentDirL", "QLabel", "SearchGB", "CurrentDirL", 8, 24, -1, -1},
    {"CancelScanBtn", "QPushButton", "SearchGB", "Cancel", 685, 16, 75, 25},
    {"DirErrorsGB", "QGroupBox", "SearchTS", "Skipped directories", 216, 136, 545, 209},
    {"DirErrorsMemo", "QPlainTextEdit", "DirErrorsGB", "", 2, 15, 541, 192},
    {"ListTS", "QWidget", "qt_tabwidget_stackedwidget", "List", -1, -1, 772, 512},
    {"Panel1", "QFrame", "ListTS", nullptr, 0, 0, 772, 33},
    {"DupecheckCB", "QCheckBox", "Panel1", "Show only possible duplicates", 8, 8, 193, 17},
    {"ListView", "QTreeView", "ListTS", nullptr, 0, 33, 772, 479},
    {"TreeTS", "QWidget", "qt_tabwidget_stackedwidget", "Treeview", -1, -1, 772, 512},
    {"TreeFr", "TTreeFr", "TreeTS", nullptr, 0, 0, 772, 512},
    {"SettingsTS", "QWidget", "qt_tabwidget_stackedwidget", "Settings", -1, -1, 772, 512},
    {"GroupBox2", "QGroupBox", "SettingsTS", "Colors in Treeview", 16, 16, 153, 193},
    {"BackgroundBtn", "TColorPanel", "GroupBox2", "Background", 16, 24, 121, 25},
    {"Color1Btn", "TColorPanel", "GroupBox2", "Color 1", 16, 56, 121, 25},
    {"Color2Btn", "TColorPanel", "GroupBox2", "Color 2", 16, 88, 121, 25},
    {"Color3Btn", "TColorPanel", "GroupBox2", "Color 3", 16, 120, 121, 25},
    {"Color4Btn", "TColorPanel", "GroupBox2", "Color 4", 16, 152, 121, 25},
    {"Label2", "QLabel", "SettingsTS", "Max. files in List", 184, 16, -1, -1},
    {"ListSpin", "TSpinEdit", "SettingsTS", "1000", 184, 32, 121, 22},
    {"Label3", "QLabel", "SettingsTS", "Max. files in Treeview", 184, 72, -1, -1},
    {"TreeSpin", "TSpinEdit", "SettingsTS", "3000", 184, 88, 121, 22},
    {"TabSheet1", "QWidget", "qt_tabwidget_stackedwidget", "Help/About", -1, -1, 772, 512},
    {"PageControl2", "QTabWidget", "TabSheet1", nullptr, 0, 0, 772, 512},
    {"TabSheet2", "QWidget", "qt_tabwidget_stackedwidget", "English", -1, -1, 764, 484},
    {"TabSheet3", "QWidget", "qt_tabwidget_stackedwidget", "Svenska (Swedish)", -1, -1, 764, 484},
    {"Memo2", "QPlainTextEdit", "TabSheet2", nullptr, 0, 0, 764, 484},
    {"Memo1", "QPlainTextEdit", "TabSheet3", nullptr, 0, 0, 764, 484},
};

// The caption of a control as the user reads it.
QString CaptionOf(QWidget* W) {
  if (auto* l = qobject_cast<QLabel*>(W)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(W)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(W)) return g->title();
  if (auto* c = qobject_cast<QComboBox*>(W)) return c->currentText();
  if (auto* m = qobject_cast<QPlainTextEdit*>(W)) return m->toPlainText();
  if (auto* p = qobject_cast<TColorPanel*>(W)) return p->Caption();
  if (auto* s = qobject_cast<TSpinEdit*>(W)) return s->Text();
  return {};
}

// Makes every page that holds W the current one, so that it has its real size; returns the
// tab text when W is a page itself.
QString ShowPagesOf(QWidget* W) {
  QString tab;
  for (QWidget* w = W; w; w = w->parentWidget()) {
    QWidget* stack = w->parentWidget();
    auto* pages = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (!pages) continue;
    pages->setCurrentWidget(w);
    if (w == W) tab = pages->tabText(pages->indexOf(w));
  }
  return tab;
}

}  // namespace

TEST_F(MainWindowTest, EveryControlHasItsNameKindCaptionAndPlace) {
  TMainF& f = Open();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Quarrymap 2"));
  EXPECT_EQ(f.size(), QSize(780, 540));
  for (const TControlRow& row : kControls) {
    SCOPED_TRACE(row.Name);
    // Names are unique among the window's own controls; the diagram frame has its own Panel1.
    QWidget* w = nullptr;
    for (QWidget* c : f.findChildren<QWidget*>(QString::fromLatin1(row.Name)))
      if (c == f.TreeFr || !f.TreeFr->isAncestorOf(c)) w = c;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(row.Kind)) << w->metaObject()->className();
    ASSERT_NE(w->parentWidget(), nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(row.Parent));
    const QString tab = ShowPagesOf(w);
    QApplication::processEvents();
    if (row.Text) {
      EXPECT_EQ(tab.isEmpty() ? CaptionOf(w) : tab, QString::fromUtf8(row.Text));
    }
    if (row.Left >= 0) {
      EXPECT_EQ(w->pos(), QPoint(row.Left, row.Top));
    }
    if (row.Width >= 0) {
      EXPECT_EQ(w->size(), QSize(row.Width, row.Height));
    } else {
      EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(CaptionOf(w)));  // not cut off
    }
  }
}

TEST_F(MainWindowTest, MembersAreTheLayoutsControlsAndTheWindowIsMainF) {
  TMainF& f = Open();
  EXPECT_EQ(MainF, &f);
  EXPECT_EQ(f.StartBtn, f.findChild<QPushButton*>(QStringLiteral("StartBtn")));
  EXPECT_EQ(f.ListSpin, f.findChild<TSpinEdit*>(QStringLiteral("ListSpin")));
  EXPECT_EQ(f.TreeFr, f.findChild<TTreeFr*>(QStringLiteral("TreeFr")));
  EXPECT_NE(f.SearchedDrive, nullptr);
  EXPECT_TRUE(f.Scan.Entries.empty());
  EXPECT_EQ(f.UsedBytes, 0);
  Close();
  EXPECT_EQ(MainF, nullptr);
  EXPECT_FALSE(RegistryExists()) << "closing writes nothing";
}

TEST_F(MainWindowTest, OpensOnTheSearchPageWithEmptyBoxAndDriveRoots) {
  TMainF& f = Open();
  EXPECT_EQ(f.PageControl1->currentWidget(), f.SearchTS);
  EXPECT_EQ(f.PageControl2->currentWidget(), f.TabSheet2);
  EXPECT_TRUE(f.SearchGB->isHidden());
  EXPECT_TRUE(f.DirErrorsGB->isHidden());
  EXPECT_FALSE(f.DupecheckCB->isChecked());
  EXPECT_TRUE(f.FsInfoMemo->toPlainText().isEmpty());
  EXPECT_EQ(f.ListView->model()->rowCount(), 0);

  std::vector<std::string> drives;
  GetDriveList(drives);
  ASSERT_EQ(f.DirectoryCB->count(), static_cast<int>(drives.size()));
  for (int i = 0; i < f.DirectoryCB->count(); ++i)
    EXPECT_EQ(f.DirectoryCB->itemText(i).toStdString(), drives[static_cast<size_t>(i)]);
  EXPECT_TRUE(f.DirectoryCB->isEditable());
  EXPECT_EQ(f.DirectoryCB->currentIndex(), -1);
  EXPECT_TRUE(f.DirectoryCB->currentText().isEmpty());
  EXPECT_EQ(f.DirectoryCB->maxVisibleItems(), 8);

  EXPECT_EQ(f.SearchGauge->minimum(), 0);
  EXPECT_EQ(f.SearchGauge->maximum(), 100000);
  EXPECT_EQ(f.SearchGauge->value(), 0);

  const QAbstractItemModel* rows = f.ListView->model();
  ASSERT_EQ(rows->columnCount(), 2);
  EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
  EXPECT_EQ(rows->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size"));
  EXPECT_FALSE(f.ListView->header()->sectionsClickable()) << "no sorting on header clicks";
  EXPECT_FALSE(f.ListView->isSortingEnabled());
  EXPECT_EQ(f.ListView->header()->sectionSize(0), 500);
  EXPECT_EQ(f.ListView->header()->sectionSize(1), 80);
  EXPECT_EQ(f.ListView->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(f.ListView->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(f.ListView->editTriggers(), QAbstractItemView::NoEditTriggers);

  for (QPlainTextEdit* memo : {f.FsInfoMemo, f.DirErrorsMemo, f.Memo1, f.Memo2})
    EXPECT_TRUE(memo->isReadOnly()) << memo->objectName().toStdString();
  EXPECT_EQ(f.DirErrorsMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(f.FsInfoMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(f.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(f.Memo2->lineWrapMode(), QPlainTextEdit::WidgetWidth);

  for (TColorPanel* p : {f.BackgroundBtn, f.Color1Btn, f.Color2Btn, f.Color3Btn, f.Color4Btn})
    EXPECT_EQ(p->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindowTest, TextIsDrawnWithRealGlyphsAndTheIconHasBothSizes) {
  TMainF& f = Open();
  for (QWidget* w : std::initializer_list<QWidget*>{&f, f.Label1, f.Memo1, f.Memo2}) {
    const QFontMetrics m(w->font());
    EXPECT_TRUE(m.inFont(QLatin1Char('Q')) && m.inFont(QChar(0x00E4)))
        << w->objectName().toStdString();
  }
  EXPECT_EQ(QFontInfo(f.Memo2->font()).pixelSize(), 16);
  EXPECT_TRUE(QFontInfo(f.Memo2->font()).fixedPitch());
  const QList<QSize> sizes = f.windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
}
