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
#include "EntryActions.h"
#include "ResultEdit.h"
#include "ui_MainU.h"

class TTreeFr;
class TListModel;
class QAction;
class QCloseEvent;
class QKeyEvent;
class QMenu;

class TMainF : public QWidget, public Ui::TMainFLayout {
  Q_OBJECT

 public:
  explicit TMainF(QWidget* parent = nullptr);
  ~TMainF() override;

  TTreeFr* TreeFr = nullptr;
  // The last scan, kept so that the entry actions can edit it in place.
  qm::TScanResult Scan;
  int64_t UsedBytes = 0;
  std::unique_ptr<TSearchedDrive> SearchedDrive;
  // The volume probe of the scan command; tests put a failing one in its place.
  std::function<void(const std::string& Path, TFsInfoRec& Info)> FsProbe = GetFsInfo;
  // The rows of ListView.
  TListModel* ListModel = nullptr;
  // The context menu of a row of the list and of a block of the diagram.
  QMenu* EntryMenu = nullptr;
  QAction* OpenAct = nullptr;
  QAction* ShowInFolderAct = nullptr;
  QAction* CopyPathAct = nullptr;
  QAction* TrashAct = nullptr;
  QAction* DeleteAct = nullptr;
  QAction* RescanAct = nullptr;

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

  // The entry actions on Path; the changing ones ask first.
  void OpenEntryAction(const std::string& Path);
  void ShowInFolderAction(const std::string& Path);
  void CopyPathAction(const std::string& Path);
  void TrashAction(const std::string& Path);
  void DeleteAction(const std::string& Path);
  void RescanAction(const std::string& Path);
  // Opens EntryMenu for Path at GlobalPos, its items enabled as the entry allows.
  void ShowEntryMenu(const std::string& Path, const QPoint& GlobalPos);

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
  // Marks a command running (Start and close wait for it) with the busy cursor, until the guard
  // goes out of scope.
  struct TBusyGuard {
    TMainF* Form;
    ~TBusyGuard();
  };
  [[nodiscard]] TBusyGuard MarkBusy();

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
  void BuildEntryMenu();
  // The path of the list's current row, or empty.
  std::string CurrentListPath() const;
  void ShowListRowMenu(int Row, bool FromKeyboard, const QPoint& ViewportPos);
  bool ListViewKeyPress(const QKeyEvent& Key);
  // Runs a changing action with the window marked busy, then shows the edited result.
  void RunEdit(const std::function<qm::TActionOutcome(const TScanProgressEvent&)>& Edit);
  // The summary, skipped directories, list and diagram of Scan, after a scan or an edit.
  void ShowScan();

  QMetaObject::Connection listSpinChange_;
  QMetaObject::Connection treeSpinChange_;
  Qt::KeyboardModifiers directoryEnterModifiers_;
  bool centred_ = false;
  QString fsInfoText_;
  bool commandRunning_ = false;
  bool closePending_ = false;
  // LoadSettings stopped at a damaged value: the stored values after it were never read.
  bool settingsUnread_ = false;
  std::string menuPath_;  // the entry EntryMenu was opened for
};

// The window; set when it is allocated, before FormCreate runs.
extern TMainF* MainF;

// The colour picker: returns the chosen colour, or nothing when cancelled. Replaceable for tests;
// an empty function restores the system's modal colour dialog.
using TColorDialogHook = std::function<std::optional<QColor>(const QColor& Initial)>;
void SetColorDialogHook(TColorDialogHook Hook);
