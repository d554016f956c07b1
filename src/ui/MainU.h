// The main window: five pages, the scanner and the diagram frame that live as long as the
// window, the Enter rule of the directory box and the settings.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DoSearchU.h"
#include "ui_MainU.h"

class TTreeFr;
class TListModel;
class QCloseEvent;

class TMainF : public QWidget, public Ui::TMainFLayout {
  Q_OBJECT

 public:
  explicit TMainF(QWidget* parent = nullptr);
  ~TMainF() override;

  TTreeFr* TreeFr = nullptr;
  TAllfilesArr Files;
  int64_t UsedBytes = 0;
  std::unique_ptr<TSearchedDrive> SearchedDrive;
  // The volume probe of the scan command; tests put a failing one in its place.
  std::function<void(const std::string& Path, TFsInfoRec& Info)> FsProbe = GetFsInfo;
  // The rows of ListView.
  TListModel* ListModel = nullptr;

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

  // The summary as the scan command built it, lines ending with "\r\n"; the memo shows the
  // same lines.
  const QString& FsInfoMemoText() const { return fsInfoText_; }
  // Whether the scan command is running (between its validation and its clean-up).
  bool CommandRunning() const { return commandRunning_; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void SetUpControls();
  void ConnectHandlers();
  void AttachSpinHandlers();
  void DetachSpinHandlers();
  void DirectoryCBReturnPressed();
  void ArrangeChildren(QWidget* Parent);
  void RunStartCommand();
  void SetFsInfoText(const QString& CrLfText);
  void SetCurrentDirText(const QString& Text);
  void PublishErrors();

  QMetaObject::Connection listSpinChange_;
  QMetaObject::Connection treeSpinChange_;
  Qt::KeyboardModifiers directoryEnterModifiers_;
  bool centred_ = false;
  QString fsInfoText_;
  bool commandRunning_ = false;
  bool closePending_ = false;
  // LoadSettings stopped at a damaged value: the stored values after it were never read.
  bool settingsUnread_ = false;
};

// The window; set when it is allocated, before FormCreate runs.
extern TMainF* MainF;

// The colour picker: returns the chosen colour, or nothing when cancelled. Replaceable for tests;
// an empty function restores the system's modal colour dialog.
using TColorDialogHook = std::function<std::optional<QColor>(const QColor& Initial)>;
void SetColorDialogHook(TColorDialogHook Hook);
