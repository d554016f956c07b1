// A scroll area whose ranges only the program sets, holding one drawing surface.
#pragma once

#include <QAbstractScrollArea>
#include <cstdint>

class TScrollBox : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TScrollBox(QWidget* Parent = nullptr);

  // The surface to scroll: it becomes the viewport's only child and is kept as large as
  // the larger of range and visible size in each direction.
  void SetSurface(QWidget* Surface);

  int32_t HorzRange() const { return HRange_; }
  int32_t VertRange() const { return VRange_; }
  void SetHorzRange(int32_t Range);
  void SetVertRange(int32_t Range);

  // The visible client size, scroll bars taken off.
  int32_t ClientWidth() const { return VisibleW_; }
  int32_t ClientHeight() const { return VisibleH_; }

  // Only the border: the area shrinks with its window like any other panel.
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void scrollContentsBy(int Dx, int Dy) override;

 private:
  void Relayout();
  void PlaceSurface();

  QWidget* Surface_ = nullptr;
  int32_t HRange_ = 0;
  int32_t VRange_ = 0;
  int32_t VisibleW_ = 0;
  int32_t VisibleH_ = 0;
  bool InRelayout_ = false;
};
