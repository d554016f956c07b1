// The main window: five pages, the scanner and the diagram frame that live as long as the
// window, the Enter rule of the directory box and the settings.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "DoSearchU.h"
#include "ui_MainU.h"

class TTreeFr;

class TMainF : public QWidget, public Ui::TMainFLayout {
  Q_OBJECT

 public:
  explicit TMainF(QWidget* parent = nullptr);
  ~TMainF() override;

  TTreeFr* TreeFr = nullptr;
  TAllfilesArr Files;
  int64_t UsedBytes = 0;
  std::unique_ptr<TSearchedDrive> SearchedDrive;

  void FormCreate(QObject* Sender);
  void StartBtnClick(QObject* Sender);
  void CancelScanBtnClick(QObject* Sender);
  void FormDestroy(QObject* Sender);
  void ListSpinChange(QObject* Sender);
  void BackgroundBtnClick(QObject* Sender);
  void DirectoryCBEnter(QObject* Sender);
  void DirectoryCBExit(QObject* Sender);
  void ListViewDblClick(QObject* Sender);
  void DupecheckCBClick(QObject* Sender);

  void ScanProgress(TSearchedDrive& Sender);
  void LoadSettings();
  void SaveSettings();
  void ApplyTreeColors();
  void FillList();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void SetUpControls();
  void ConnectHandlers();
  void AttachSpinHandlers();
  void DetachSpinHandlers();
  void DirectoryCBReturnPressed();
  void ArrangeChildren(QWidget* Parent);

  QMetaObject::Connection listSpinChange_;
  QMetaObject::Connection treeSpinChange_;
  Qt::KeyboardModifiers directoryEnterModifiers_;
  bool centred_ = false;
};

// The window; set when it is allocated, before FormCreate runs.
extern TMainF* MainF;

// The colour picker: returns the chosen colour, or nothing when cancelled. Replaceable for tests;
// an empty function restores the system's modal colour dialog.
using TColorDialogHook = std::function<std::optional<QColor>(const QColor& Initial)>;
void SetColorDialogHook(TColorDialogHook Hook);
