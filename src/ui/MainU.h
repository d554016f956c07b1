// The main window: five pages, the diagram frame, the Enter rule of the directory box; what it
// runs is its session's (front/WindowSession.h), which it shows as that session's view.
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
#include "WindowSession.h"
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
class QTreeWidget;

class TMainF : public QWidget, public Ui::TMainFLayout, public qm::TWindowView {
  Q_OBJECT

 public:
  explicit TMainF(QWidget* Parent = nullptr);
  ~TMainF() override;

  TTreeFr* TreeFr = nullptr;
  // The result shown (Session.Files), the scanner and every command.
  qm::TWindowSession Session{*this};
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
  // Compare...'s menu: the older side from a saved scan or a directory.
  QMenu* CompareMenu = nullptr;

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
  void ShowChangesCBClick(QObject* Sender);

  // The entry actions on Path; the changing ones ask first.
  void OpenEntryAction(const std::string& Path) override;
  void ShowInFolderAction(const std::string& Path) override;
  void CopyPathAction(const std::string& Path) override;
  void TrashAction(const std::string& Path);
  void DeleteAction(const std::string& Path);
  void RescanAction(const std::string& Path);
  // Opens EntryMenu for Path at GlobalPos, its items enabled as the entry allows.
  void ShowEntryMenu(const std::string& Path, const QPoint& GlobalPos);

  void LoadSettings();
  void ApplyTreeColors();
  void FillList() override;

  // The summary as the scan command built it, lines ending with "\r\n"; the memo shows the
  // same lines.
  const QString& FsInfoMemoText() const { return FsInfoText_; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  // The session's view.
  void SetBusy(bool Busy) override;
  void ShowError(const std::string& Message) override;
  bool Confirm(const std::string& Question, const std::string& ConfirmText) override;
  std::string ChooseScanFile(qm::TScanFileDialog Kind) override;
  void ShowSummary(const std::string& CrLfText) override;
  void ShowCaption(const std::string& Caption) override;
  void EnableSave(bool Enabled) override;
  void EnableCompare(bool Enabled) override;
  void ShowChangesState(bool Offered, bool Shown) override;
  void ShowProgressGroup(bool Shown) override;
  void ShowProgress(const std::string& Label, int32_t Gauge) override;
  void ShowStage(const std::string& Text) override;
  void ProcessEvents() override;
  void ShowSkippedGroup(bool Shown) override;
  void ShowSkippedLines(const std::vector<std::string>& Lines) override;
  void KeepListSource(qm::TCompactResult&& Entries) override;
  void FillDiagram() override;
  void FillKindPages() override;
  void ShowFilter(const std::string& Text) override;
  qm::TListPlace ListPlace() override;
  void RestoreListPlace(const qm::TListPlace& Place) override;
  void ShowSearchPath(const std::string& Path) override;
  qm::TWindowSettings ShownSettings() override;
  void ApplySettings(const qm::TReadSettings& Read) override;
  void Close() override;

  void SetUpControls();
  void ConnectHandlers();
  void AttachSpinHandlers();
  void DetachSpinHandlers();
  void DirectoryCBReturnPressed();
  void ArrangeChildren(QWidget* Parent);
  void RunStartCommand();
  void SetCurrentDirText(const QString& Text);
  std::array<TColorPanel*, 5> ColorPanels() const;
  void BuildEntryMenu();
  void BuildCompareMenu();
  void SetUpHistoryPage();
  void SetUpKindPages();
  // The table control that shows Table.
  QTreeWidget* KindTableControl(qm::TKindTable Table) const;
  // The member that holds the menu's action for Command.
  QAction*& EntryAct(qm::TEntryCommand Command);
  // The path of the list's current row, or empty.
  std::string CurrentListPath() const;
  void ShowListRowMenu(int Row, bool FromKeyboard, const QPoint& ViewportPos);
  bool ListViewKeyPress(const QKeyEvent& Key);

  QMetaObject::Connection ListSpinChange_;
  QMetaObject::Connection TreeSpinChange_;
  Qt::KeyboardModifiers DirectoryEnterModifiers_;
  bool Centred_ = false;
  QString FsInfoText_;
  std::string MenuPath_;  // the entry EntryMenu was opened for
  std::string BoxBytes_;  // the bytes of the path last put into the directory box, not typed
};

// The window; set when it is allocated, before FormCreate runs.
extern TMainF* MainF;

// The colour picker: returns the chosen colour, or nothing when cancelled. Replaceable for tests;
// an empty function restores the system's modal colour dialog.
using TColorDialogHook = std::function<std::optional<QColor>(const QColor& Initial)>;
void SetColorDialogHook(TColorDialogHook Hook);

// The file picker of Open scan, Save scan and Compare... (a directory for CompareDirectory):
// returns the chosen name, or empty when cancelled. Replaceable for tests; an empty function
// restores the desktop's file dialog.
enum class TFileDialogKind { Open, Save, CompareScan, CompareDirectory };
using TFileDialogHook = std::function<QString(TFileDialogKind Kind, const QStringList& Filters)>;
void SetFileDialogHook(TFileDialogHook Hook);
// The name filters both dialogs offer, saved scans first.
QStringList ScanFileFilters();
