#pragma once

#include "readers/Recognizer.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;

// What the modules built on the shell hand to the main window: openers of documents, module
// commands and docked panes. Modules register at start-up; the main window asks at run time.
class DocumentRegistry {
public:
  // Makes the tab of a document: a board file by its path, a product by its number. May raise
  // Exception; the main window shows its message.
  using FileOpener = std::function<std::unique_ptr<QWidget>(const QString& path)>;
  using ProductOpener = std::function<std::unique_ptr<QWidget>(const QString& prodNr)>;

  struct ModuleCommand {
    QString caption;  // "&Panelize PCB"
    QIcon icon;
    QString hint;         // the status tip
    int right = 0;        // the TdmAccessZIV::GetAllow index the user needs; 0: none
    bool online = false;  // needs the server
    std::function<void()> run;
  };

  struct Pane {
    QString name;   // object name, also the key of its place in the window layout
    QString title;  // "Cart", "Product viewer"
    int area = 2;   // Qt::DockWidgetArea: 1 left, 2 right, 4 top, 8 bottom
    std::function<QWidget*(QWidget* parent)> create;
    bool hidden = false;  // docked but closed until a command shows it
  };

  // A window of its own that reads a kind of file the work area does not show (the CAM import
  // reads netlists and ODB++ jobs): File > Open names it and offers to open the file there.
  struct HandOff {
    QString window;  // "Import PCB", the command that opens the window
    std::function<void(const QString& path)> open;
  };

  void RegisterFileOpener(TFileType kind, FileOpener opener);
  void RegisterHandOff(TFileType kind, HandOff handOff);
  void RegisterProductOpener(ProductOpener opener);
  void RegisterModule(ModuleCommand command);
  void RegisterPane(Pane pane);
  // A command of the main window's tools menu (the same record; the right and online flags hold).
  void RegisterTool(ModuleCommand command);
  // Runs after every successful login, outside any paint or show of the window (the hooks call
  // the server, whose wait runs an event loop).
  void RegisterLoginHook(std::function<void()> hook);
  void NotifyLogin() const;
  // Asked before the main window closes; false keeps it open (the user said no).
  void RegisterCloseQuestion(std::function<bool()> mayClose);
  bool MayClose() const;

  const FileOpener* FindFileOpener(TFileType kind) const;
  const HandOff* FindHandOff(TFileType kind) const;
  bool HasFileOpeners() const { return !fFiles.empty(); }
  const ProductOpener* FindProductOpener() const { return fProduct ? &fProduct : nullptr; }
  const std::vector<ModuleCommand>& Modules() const { return fModules; }
  const std::vector<Pane>& Panes() const { return fPanes; }
  const std::vector<ModuleCommand>& Tools() const { return fTools; }

private:
  std::map<TFileType, FileOpener> fFiles;
  std::map<TFileType, HandOff> fHandOffs;
  ProductOpener fProduct;
  std::vector<ModuleCommand> fModules;
  std::vector<Pane> fPanes;
  std::vector<ModuleCommand> fTools;
  std::vector<std::function<void()>> fLoginHooks;
  std::vector<std::function<bool()>> fCloseQuestions;
};

// The program's registry.
DocumentRegistry& documentRegistry();
