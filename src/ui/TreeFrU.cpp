#include "TreeFrU.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "EntryOpener.h"
#include "PaintBox.h"
#include "PathText.h"
#include "ScrollBox.h"
#include "WindowFont.h"
#include "ui_TreeFrU.h"

namespace {

QColor ToQColor(TColor C) {
  return QColor(static_cast<int>(C & 0xFFu), static_cast<int>((C >> 8) & 0xFFu),
                static_cast<int>((C >> 16) & 0xFFu));
}

void SetLabel(QLabel* Label, const QString& Text) {
  Label->setText(Text);
  Label->resize(Label->sizeHint().width(), Label->height());  // as wide as its text
}

}  // namespace

TTreeFr::TTreeFr(QWidget* Owner) : QFrame(Owner) {
  Ui_TTreeFr Ui;
  Ui.setupUi(this);
  Panel1 = Ui.Panel1;
  ZoomInBtn = Ui.ZoomInBtn;
  ZoomOutBtn = Ui.ZoomOutBtn;
  InfoLabel = Ui.InfoLabel;
  SizeLabel = Ui.SizeLabel;
  ScrollBox1 = Ui.ScrollBox1;
  PaintBox = Ui.PaintBox;

  setFont(WindowFont());
  // The frame's gray is never meant to show: the panel and the scroll area keep the usual
  // window colour rather than inheriting it.
  for (QWidget* Child : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(ScrollBox1)}) {
    QPalette Palette = Child->palette();
    Palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    Child->setPalette(Palette);
  }
  Panel1->setAutoFillBackground(true);
  ScrollBox1->SetSurface(PaintBox);
  connect(PaintBox, &TPaintBox::Paint, this, &TTreeFr::PaintBoxPaint);
  connect(PaintBox, &TPaintBox::MouseMove, this, &TTreeFr::PaintBoxMouseMove);
  connect(PaintBox, &TPaintBox::DblClick, this, &TTreeFr::PaintBoxDblClick);
  connect(PaintBox, &TPaintBox::ContextMenu, this, &TTreeFr::PaintBoxContextMenu);
  // Clicked, the diagram takes the keyboard, so that the Menu key and Shift+F10 reach it; it
  // stays out of the Tab order.
  PaintBox->setFocusPolicy(Qt::ClickFocus);
  connect(ZoomInBtn, &QPushButton::clicked, this, &TTreeFr::ZoomInBtnClick);
  connect(ZoomOutBtn, &QPushButton::clicked, this, &TTreeFr::ZoomOutBtnClick);
}

void TTreeFr::resizeEvent(QResizeEvent* Event) {
  QFrame::resizeEvent(Event);
  FrameResize();
}

// Qt paints every widget off screen and shows the result at once, so the flicker-free
// scrolling that double buffering gives is already there. The ranges stay as they are; the
// scroll area keeps the surface at least as large as the view by itself.
void TTreeFr::FrameResize() {}

void TTreeFr::LoadTree(const TAllfilesArr& Files, int32_t Limit) {
  ShowModel([&](qm::TTreeModel& Model) { BuildTreeModel(Files, Limit, Model); });
}

void TTreeFr::LoadTree(const qm::TCompactResult& Files, int32_t Limit) {
  ShowModel([&](qm::TTreeModel& Model) { BuildTreeModel(Files, Limit, Model); });
}

void TTreeFr::ShowModel(const std::function<void(qm::TTreeModel&)>& Build) {
  qm::TTreeModel Model;
  Changes.clear();
  Marks.clear();
  Model.Items = std::move(TreeItems);  // its strings serve again as buffers
  Build(Model);
  TreeItems = std::move(Model.Items);
  TreeWidth = Model.TreeWidth;
  MaxRow = Model.MaxRow;
  ScrollBox1->SetVertRange(qm::VertRangeFor(MaxRow));
  // Measured only now, after a vertical scroll bar that the new height brings: the whole
  // diagram fits the view again, whatever the zoom was.
  ScrollBox1->SetHorzRange(ScrollBox1->ClientWidth());
  HoverAgain();
  update();
  PaintBox->update();
}

// The labels name what is under the pointer now, not an entry the result may have lost.
void TTreeFr::HoverAgain() {
  if (InfoLabel->isHidden()) return;
  const QPoint At = PaintBox->mapFromGlobal(HoverAt_);
  PaintBoxMouseMove(At.x(), At.y());
}

void TTreeFr::ShowChanges(std::vector<qm::TBlockChange> BlockChanges, qm::TComparedSide Side) {
  Changes = std::move(BlockChanges);
  ChangeSide = std::move(Side);
  HoverAgain();
  PaintBox->update();
}

void TTreeFr::ShowMarks(std::vector<std::optional<TColor>> BlockMarks) {
  Marks = std::move(BlockMarks);
  PaintBox->update();
}

qm::TBlockChange TTreeFr::ChangeOf(size_t Index) const {
  return Index < Changes.size() ? Changes[Index] : qm::TBlockChange();
}

double TTreeFr::Scale() const {
  return qm::TreeScale(PaintBox->width(), TreeWidth);
}

void TTreeFr::GetItemRect(int32_t Index, TRect& Rect) {
  Rect = qm::ItemRect(TreeItems[static_cast<size_t>(Index)], Scale());
}

void TTreeFr::PaintBoxPaint(const QRect& Dirty) {
  const QColor Back = ToQColor(BackColor);
  if (PaintBox->palette().color(QPalette::Window) != Back) {
    QPalette Palette = PaintBox->palette();
    Palette.setColor(QPalette::Window, Back);
    PaintBox->setPalette(Palette);
    Palette.setColor(QPalette::Base, Back);  // the viewport fills with Base
    ScrollBox1->viewport()->setPalette(Palette);
  }
  QPainter Canvas(PaintBox);
  Canvas.fillRect(Dirty, Back);
  Canvas.setFont(font());
  const QPen TextPen(palette().color(QPalette::WindowText));
  const QPen LinePen(Qt::black, 1, Qt::DotLine);
  const double S = Scale();
  const TRect Area{Dirty.left(), Dirty.top(), Dirty.left() + Dirty.width(),
                   Dirty.top() + Dirty.height()};

  for (size_t I = 0; I < TreeItems.size(); ++I) {
    const TTreeItem& Item = TreeItems[I];
    const std::optional<TRect> Painted = qm::PaintedRect(Item, S, Area);
    if (!Painted) continue;
    const TRect& R = *Painted;
    const qm::TBlockChange Change = ChangeOf(I);
    const TColor Fill =
        I < Marks.size() && Marks[I]
            ? *Marks[I]
            : qm::BlockChangeColor(Change, qm::ItemColor(Item, Color1, Color2, Color3, Color4));
    Canvas.fillRect(QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top), ToQColor(Fill));
    Canvas.setPen(TextPen);
    DrawLabel(TextFromBytes(qm::EntryName(Item.Path)), R, R.Top + qm::kNameLabelTop, Canvas);
    DrawLabel(QString::fromStdString(SizeToStr(Item.Size)), R, R.Top + qm::kSizeLabelTop, Canvas);
    if (const std::string Label = qm::BlockChangeLabel(Change); !Label.empty())
      DrawLabel(QString::fromStdString(Label), R, R.Top + qm::kChangeLabelTop, Canvas);
    if (qm::HasSeparator(TreeItems, I, S)) {
      Canvas.setPen(LinePen);
      Canvas.drawLine(R.Left, R.Top, R.Left, R.Bottom - 1);  // the end point is not drawn
    }
  }
}

void TTreeFr::DrawLabel(const QString& Text, TRect Rect, int32_t Y, QPainter& Canvas) {
  const QFontMetrics Metrics = Canvas.fontMetrics();
  const int32_t W = Metrics.horizontalAdvance(Text);
  const int32_t X = qm::LabelX(W, Rect);
  const bool Clip = X + W > Rect.Right;  // a text that does not fit is cut at the right edge
  if (Clip)
    Canvas.setClipRect(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top));
  Canvas.drawText(X, Y + Metrics.ascent(), Text);
  if (Clip) Canvas.setClipping(false);
}

void TTreeFr::PaintBoxMouseMove(int X, int Y) {
  HoverAt_ = PaintBox->mapToGlobal(QPoint(X, Y));
  InfoLabel->show();
  SizeLabel->show();
  const int32_t Index = qm::ItemAt(TreeItems, Scale(), X, Y);
  if (Index < 0) {
    SetHoverText(std::string(), QString());
    return;
  }
  const TTreeItem& Item = TreeItems[static_cast<size_t>(Index)];
  SetHoverText(Item.Path, QString::fromStdString(qm::BlockChangeSizeText(
                              Item.Size, ChangeOf(static_cast<size_t>(Index)), ChangeSide)));
}

void TTreeFr::SetHoverText(const std::string& Path, const QString& Size) {
  HoverPath_ = Path;
  SetLabel(InfoLabel, TextFromBytes(Path));
  SetLabel(SizeLabel, Size);
}

void TTreeFr::PaintBoxDblClick() {
  if (!InfoLabel->text().isEmpty()) OpenEntry(HoverPath_);
}

// The menu is for the block under the pointer; from the keyboard, for the block the labels name.
void TTreeFr::PaintBoxContextMenu(const QPoint& Pos, bool FromKeyboard) {
  if (!FromKeyboard) PaintBoxMouseMove(Pos.x(), Pos.y());
  if (InfoLabel->text().isEmpty()) return;
  emit EntryMenuRequested(HoverPath_, PaintBox->mapToGlobal(Pos));
}

void TTreeFr::ZoomInBtnClick() {
  ScrollBox1->SetHorzRange(qm::ZoomInRange(ScrollBox1->HorzRange(), ScrollBox1->ClientWidth()));
  PaintBox->update();
}

void TTreeFr::ZoomOutBtnClick() {
  ScrollBox1->SetHorzRange(qm::ZoomOutRange(ScrollBox1->HorzRange(), ScrollBox1->ClientWidth()));
  PaintBox->update();
}
