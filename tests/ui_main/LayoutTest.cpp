// Every control of the window with its name, kind, caption, position and size as the window's
// table has them (front/WindowTable.h, which the Windows window is built from), the Designer
// file against the same table, and the state in which the window opens.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QXmlStreamReader>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ColorPanel.h"
#include "DoSearchU.h"
#include "Gauge.h"
#include "MainWindowFixture.h"
#include "SpinEdit.h"
#include "TreeFrU.h"
#include "WindowTable.h"

namespace {

// The class each kind of control of the window's table is, or inherits, in this window.
const char* ClassOfKind(qm::TControlKind Kind) {
  using K = qm::TControlKind;
  static constexpr std::pair<K, const char*> kClasses[] = {
      {K::Tabs, "QTabWidget"},     {K::Page, "QWidget"},       {K::Label, "QLabel"},
      {K::Combo, "QComboBox"},     {K::Button, "QPushButton"}, {K::Group, "QGroupBox"},
      {K::Memo, "QPlainTextEdit"}, {K::Gauge, "TGauge"},       {K::Panel, "QFrame"},
      {K::Check, "QCheckBox"},     {K::List, "QTreeView"},     {K::Diagram, "TTreeFr"},
      {K::Colour, "TColorPanel"},  {K::Spin, "TSpinEdit"},     {K::Chart, "THistoryFr"},
      {K::Table, "QTreeWidget"},
  };
  for (const auto& [Name, Class] : kClasses)
    if (Name == Kind) return Class;
  return "";
}

const qm::TControlRow* RowNamed(const QString& Name) {
  for (const qm::TControlRow& Row : qm::kControls)
    if (Name == QLatin1String(Row.Name)) return &Row;
  return nullptr;
}

// Pages sit in their page control's stack of pages; the window itself is MainF.
QString ParentNameOf(const qm::TControlRow& Row) {
  if (Row.Kind == qm::TControlKind::Page) return QStringLiteral("qt_tabwidget_stackedwidget");
  return QString::fromLatin1(Row.Parent ? Row.Parent : "MainF");
}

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
  for (const qm::TControlRow& row : qm::kControls) {
    SCOPED_TRACE(row.Name);
    // Names are unique among the window's own controls; the diagram frame has its own Panel1.
    QWidget* w = nullptr;
    for (QWidget* c : f.findChildren<QWidget*>(QString::fromLatin1(row.Name)))
      if (c == f.TreeFr || !f.TreeFr->isAncestorOf(c)) w = c;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(ClassOfKind(row.Kind))) << w->metaObject()->className();
    ASSERT_NE(w->parentWidget(), nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), ParentNameOf(row));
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

namespace {

// A widget of the Designer file: its class, the widget that holds it, the caption it is given
// (the text, title, Caption property or tab title) and its geometry.
struct TDesignedWidget {
  QString Class, Parent, Caption;
  QRect Place;
  bool Placed = false;
};

QHash<QString, TDesignedWidget> ReadDesignerFile(const QString& FileName) {
  QHash<QString, TDesignedWidget> Widgets;
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly)) return Widgets;
  QXmlStreamReader Xml(&File);
  QStringList Open;  // the names of the widgets the reader is in
  QString Property;  // the property or attribute being read
  QRect Rect;
  while (!Xml.atEnd()) {
    Xml.readNext();
    const QStringView Tag = Xml.name();
    if (Xml.isStartElement()) {
      if (Tag == u"widget") {
        const QString Name = Xml.attributes().value(QLatin1String("name")).toString();
        TDesignedWidget& W = Widgets[Name];
        W.Class = Xml.attributes().value(QLatin1String("class")).toString();
        W.Parent = Open.isEmpty() ? QString() : Open.back();
        Open.push_back(Name);
      } else if (Tag == u"property" || Tag == u"attribute") {
        Property = Xml.attributes().value(QLatin1String("name")).toString();
      } else if (Open.isEmpty()) {
        continue;
      } else if (Tag == u"string" &&
                 (Property == u"text" || Property == u"title" || Property == u"Caption")) {
        Widgets[Open.back()].Caption = Xml.readElementText();
      } else if (Property == u"geometry" &&
                 (Tag == u"x" || Tag == u"y" || Tag == u"width" || Tag == u"height")) {
        const int V = Xml.readElementText().toInt();
        if (Tag == u"x") Rect.moveLeft(V);
        if (Tag == u"y") Rect.moveTop(V);
        if (Tag == u"width") Rect.setWidth(V);
        if (Tag == u"height") Rect.setHeight(V);
      }
    } else if (Xml.isEndElement()) {
      if (Tag == u"widget") {
        Open.pop_back();
      } else if (Tag == u"property" || Tag == u"attribute") {
        if (Property == u"geometry" && !Open.isEmpty()) {
          Widgets[Open.back()].Place = Rect;
          Widgets[Open.back()].Placed = true;
        }
        Property.clear();
      }
    }
  }
  EXPECT_FALSE(Xml.hasError()) << Xml.errorString().toStdString();
  return Widgets;
}

}  // namespace

// The Designer file and the table describe the same controls: every widget of the file is a row
// of the table, with the same class, holder, caption and place, and every row but the diagram
// (made by the window, as on Windows) is a widget of the file.
TEST(DesignerFile, HoldsTheControlsOfTheWindowsTable) {
  const QHash<QString, TDesignedWidget> Designed =
      ReadDesignerFile(QStringLiteral(QM_MAIN_UI_FILE));
  ASSERT_TRUE(Designed.contains(QStringLiteral("MainF"))) << QM_MAIN_UI_FILE;
  EXPECT_EQ(Designed[QStringLiteral("MainF")].Place, QRect(0, 0, 780, 540));
  for (auto It = Designed.begin(); It != Designed.end(); ++It) {
    if (It.key() == QStringLiteral("MainF")) continue;
    SCOPED_TRACE(It.key().toStdString());
    const qm::TControlRow* Row = RowNamed(It.key());
    ASSERT_NE(Row, nullptr) << "a widget the table lacks";
    const TDesignedWidget& W = It.value();
    EXPECT_EQ(W.Class, QLatin1String(ClassOfKind(Row->Kind)));
    EXPECT_EQ(W.Parent, QLatin1String(Row->Parent ? Row->Parent : "MainF"));
    // A number box's text is its value, which the settings give.
    if (Row->Text && Row->Kind != qm::TControlKind::Spin) {
      EXPECT_EQ(W.Caption, QString::fromUtf8(Row->Text));
    }
    // Pages are placed by their page control; a label's size is its text's, whatever the file
    // says.
    EXPECT_EQ(W.Placed, Row->Left >= 0);
    if (Row->Left >= 0) {
      EXPECT_EQ(W.Place.topLeft(), QPoint(Row->Left, Row->Top));
    }
    if (Row->Left >= 0 && Row->Width >= 0) {
      EXPECT_EQ(W.Place.size(), QSize(Row->Width, Row->Height));
    }
  }
  for (const qm::TControlRow& Row : qm::kControls) {
    if (Row.Kind == qm::TControlKind::Diagram) continue;
    EXPECT_TRUE(Designed.contains(QString::fromLatin1(Row.Name))) << Row.Name;
  }
}

TEST_F(MainWindowTest, MembersAreTheLayoutsControlsAndTheWindowIsMainF) {
  TMainF& f = Open();
  EXPECT_EQ(MainF, &f);
  EXPECT_EQ(f.StartBtn, f.findChild<QPushButton*>(QStringLiteral("StartBtn")));
  EXPECT_EQ(f.ListSpin, f.findChild<TSpinEdit*>(QStringLiteral("ListSpin")));
  EXPECT_EQ(f.TreeFr, f.findChild<TTreeFr*>(QStringLiteral("TreeFr")));
  EXPECT_NE(f.Session.SearchedDrive, nullptr);
  EXPECT_TRUE(f.Session.Files.Entries.empty());
  EXPECT_EQ(f.Session.UsedBytes, 0);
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

  // The list's columns are the table's, in its order, with its titles and widths.
  const QAbstractItemModel* rows = f.ListView->model();
  ASSERT_EQ(rows->columnCount(), static_cast<int>(std::size(qm::kListColumns)));
  ASSERT_EQ(f.ListView->header()->count(), rows->columnCount());
  for (int column = 0; column < rows->columnCount(); ++column) {
    const qm::TListColumn& want = qm::kListColumns[static_cast<size_t>(column)];
    EXPECT_EQ(rows->headerData(column, Qt::Horizontal).toString(), QString::fromUtf8(want.Title));
    EXPECT_EQ(f.ListView->header()->sectionSize(column), want.Width) << want.Title;
  }
  EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
  EXPECT_FALSE(f.ListView->header()->sectionsClickable()) << "no sorting on header clicks";
  EXPECT_FALSE(f.ListView->isSortingEnabled());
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
