// The main window: five pages, the scanner and the diagram frame that live as long as the
// window, the Enter rule of the directory box and the settings.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DoSearchU.h"
#include "EntryActions.h"
#include "ResultEdit.h"
#include "SavedScan.h"
#include "WindowSettings.h"
#include "ui_MainU.h"

class TTreeFr;
class TListModel;
class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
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
  void OpenScanBtnClick(QObject* Sender);
  void SaveScanBtnClick(QObject* Sender);

  // Reads the saved scan FileName and shows it as a scan; a file that cannot be read is named in
  // the error box, and the window keeps what it showed.
  void OpenSavedScan(const std::string& FileName);
  // Writes the result shown to FileName, compressed by its name.
  void SaveScanTo(const std::string& FileName);
  // A path from the command line or a drop: a directory is scanned at once, as if typed and
  // started; anything else is opened as a saved scan.
  void OpenFromArgument(const std::string& Path);
  // Where the result shown came from: a saved scan's file and header, or nothing after a scan.
  const std::optional<qm::TScanOrigin>& SavedOrigin() const { return SavedOrigin_; }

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
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  // Marks a command running (Start and close wait for it) with the busy cursor, until the guard
  // goes out of scope.
  struct TBusyGuard {
    TMainF* Form;
    ~TBusyGuard();
  };
  [[nodiscard]] TBusyGuard MarkBusy();
  void SetBusy(bool Busy);
  friend class TMainScanView;

  void SetUpControls();
  void ConnectHandlers();
  void AttachSpinHandlers();
  void DetachSpinHandlers();
  void DirectoryCBReturnPressed();
  void ArrangeChildren(QWidget* Parent);
  void RunStartCommand();
  // Closes the window when a close was held back while a command ran and none runs now.
  void CloseIfPending();
  void SetFsInfoText(const QString& CrLfText);
  void SetCurrentDirText(const QString& Text);
  void ShowSkippedLines(const std::vector<std::string>& Lines);
  std::array<TColorPanel*, 5> ColorPanels() const;
  void BuildEntryMenu();
  // The member that holds the menu's action for Command.
  QAction*& EntryAct(qm::TEntryCommand Command);
  // The path of the list's current row, or empty.
  std::string CurrentListPath() const;
  void ShowListRowMenu(int Row, bool FromKeyboard, const QPoint& ViewportPos);
  bool ListViewKeyPress(const QKeyEvent& Key);
  // Runs a changing action with the window marked busy, then shows the edited result.
  // Asks what the plan of Action asks, then runs its edit; nothing when it is not offered now.
  void FileAction(qm::TFileAction Action, const std::string& Path);
  void RunEdit(const std::function<qm::TActionOutcome(const TScanProgressEvent&)>& Edit);
  // The summary, skipped directories, list and diagram of Scan, after a scan, an edit or
  // opening a saved scan.
  void ShowScan();
  // Whether the entry menu may change files through Scan.
  bool ResultEditable() const;
  // "Quarrymap 2 - PATH", with " (saved)" for a saved scan.
  void SetCaption(const std::string& ScannedPath);

  QMetaObject::Connection listSpinChange_;
  QMetaObject::Connection treeSpinChange_;
  Qt::KeyboardModifiers directoryEnterModifiers_;
  bool centred_ = false;
  QString fsInfoText_;
  bool commandRunning_ = false;
  bool closePending_ = false;
  // Remembers a load that stopped at a damaged value, for the next save.
  qm::TSettingsKeeper settingsKeeper_;
  std::string menuPath_;  // the entry EntryMenu was opened for
  std::optional<qm::TScanOrigin> SavedOrigin_;
  std::string BoxBytes_;  // the bytes of the path last put into the directory box, not typed
};

// The window; set when it is allocated, before FormCreate runs.
extern TMainF* MainF;

// The colour picker: returns the chosen colour, or nothing when cancelled. Replaceable for tests;
// an empty function restores the system's modal colour dialog.
using TColorDialogHook = std::function<std::optional<QColor>(const QColor& Initial)>;
void SetColorDialogHook(TColorDialogHook Hook);

// The file picker of Open scan and Save scan: returns the chosen file name, or empty when
// cancelled. Replaceable for tests; an empty function restores the desktop's file dialog.
enum class TFileDialogKind { Open, Save };
using TFileDialogHook = std::function<QString(TFileDialogKind Kind, const QStringList& Filters)>;
void SetFileDialogHook(TFileDialogHook Hook);
// The name filters both dialogs offer, saved scans first.
QStringList ScanFileFilters();
