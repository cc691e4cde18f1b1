#pragma once

// The frame editor's state and rules behind its window: a new frame from a template or a Gerber
// file, or the record of an existing one; the outline pick, the text marks, the usable area, the
// checks before saving and the save itself. No widgets: the window shows the fields and passes
// the user's gestures in; questions go through the platform's message functions.

#include "geometry/QelBase.h"
#include "stencil/uStencilTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QByteArray;

// Who works with the frame library: ownership of new frames, columns and deleting depend on it.
struct StencilFrameUser {
  bool allowOffice = false;
  int32_t brvCoId = 0;
  int32_t trnCoId = 0;
  int32_t officeId = 0;  // the user's sales office
  QString companyName;   // the user's company as the texts show it
  QString userName;
};
// The logged-in user; an empty user offline.
StencilFrameUser StencilFrameUserOfSession();

// The editor's thickness list; a star marks a thickness that is not standard.
inline const QString kFrameEditorThicknesses = QStringLiteral(
    "80;100;110;120;130;150;180;200;30*;40*;50*;60*;75*;90*;125*;160*;170*;190*;250*;300*");

// The number of a thickness item without its star; -1 when it is no number ("Not defined").
int32_t ThicknessItemValue(const QString& Item);
// The first item whose number is Um; the first item for 0 or less; Current when none matches.
int SelectDefaultThickness(const QStringList& Items, int32_t Um, int Current);

// One row of the editor's template tree.
struct FrameTemplateRow {
  const TStencilFrame* frame = nullptr;  // owned by the frame list
  int32_t id = 0;
  QString caption, size, thickness, reduction;
  bool red = false;  // the generic frames, whose size the user enters
};
// New frame (FrameID -1): the active public frames; editing: the active frame of that ID. Never
// the campaign frame.
std::vector<FrameTemplateRow> FrameTemplateRows(const TStencilFrameList& Frames, int32_t FrameID);

// The eight text boxes of the "Frame text" group.
enum class FrameTextBox : uint8_t {
  Company,
  ProductName,
  ProductNumber,
  Article,
  Description,
  Thickness,
  PasteSide,
  Free
};
using FrameTextChecks = std::array<bool, 8>;

inline constexpr int32_t StLayerHighlight = 4097;

class StencilFrameEditor {
public:
  StencilFrameEditor(TStencilFrameList* FrameList, const StencilFrameUser& User, int32_t FrameID);
  ~StencilFrameEditor();
  StencilFrameEditor(const StencilFrameEditor&) = delete;
  StencilFrameEditor& operator=(const StencilFrameEditor&) = delete;

  // What the window shows; it writes the user's entries back before calling an operation.
  struct Fields {
    QString name;
    QString sizeX, sizeY;          // millimetres as typed
    int32_t keepX = 0, keepY = 0;  // usable area, whole millimetres
    int thickness = 0;             // index into fThicknessItems
    bool defRed = false;           // "Default % (area)" against "No default"
    int32_t adjustment = 0;        // minus the default reduction
    int frameType = 0;             // index of the frame system
    bool sizeEnabled = true, frameTypeEnabled = true, selectOutlineEnabled = false;
    bool treeEnabled = true;
    bool loadFromGerber = false;  // "Load frame from gerber file" against "Select template frame"
  } fields;

  // Start-up after the window has its lists: the new or edited frame's fields and mode.
  void Start();
  void SetupMode(bool Editing);
  QString HelpText() const { return fHelp; }
  bool Editing() const { return fFrameID > 0; }
  QString Caption() const;

  // A template got the focus (null: none).
  void FocusTemplate(const TStencilFrame* Frame);
  const TStencilFrame* FocusedTemplate() const { return fTemplate; }
  // The size fields were left: the generic frames are rebuilt at the new size.
  void SizeExit();
  // The frame layer from the files the user chose, all of them on the one layer; false when no
  // file gave one (a file that is no Gerber is skipped, one the loader refused was told). When
  // the layer's size differs from the size fields, the user is asked whether to take it.
  struct FrameFile {
    QByteArray bytes;
    QString name;
  };
  bool LoadFrameGerbers(const std::vector<FrameFile>& Files);
  bool LoadFrameGerber(const QByteArray& Bytes, const QString& FileName) {
    return LoadFrameGerbers({{Bytes, FileName}});
  }
  // "Load frame from gerber file": no template, the tree disabled, no frame layer.
  void StartLoadFromGerber();

  // Picking the outline with a box in board coordinates: true when it became the outline.
  bool PickOutline(const TQelBox& Box);
  // The picked features on 4097 form one closed chain.
  bool OutlineIsClosed() const;
  void RemoveSelectedOutlineFeatures();

  // The rectangle shown under the mouse for the checked texts.
  TQelPoint MeasureTexts(const FrameTextChecks& Checks,
                         const QString& Height,
                         const QString& FreeText) const;
  // Places the checked texts at At (free text first, then 5 mm apart); false without a frame.
  bool PlaceTexts(TQelPoint At,
                  const FrameTextChecks& Checks,
                  const QString& Height,
                  const QString& FreeText);
  void ClearTexts();
  void AddKeep();
  void ClearKeep();

  // "1" valid edited frame, "2" valid new frame, else the message.
  QString ValidateFrame() const;
  std::unique_ptr<TStencilFrame> FrameFromFields() const;
  // Sizes in nanometres; a size beyond the 32-bit range raises ERangeError.
  TQelPoint GetFrameSizeNm() const;
  bool SaveFrame();
  // The ID of the frame posted by the last successful save of a new frame.
  int32_t SavedFrameId() const { return fSavedId; }

  TQelBoard* Board() const { return mBoard.get(); }
  TQelLayerItem* FrameLayer() const;
  QStringList ThicknessItems() const { return fThicknessItems; }
  QStringList FrameSystems() const { return fFrameSystems; }
  void EnableTextTools(bool On) { fisFrame = On; }

  int32_t fFrameID = -1;
  TStencilFrameList* fFrameList = nullptr;  // the designer's; not owned
  QString fProductOwner;
  bool fisFrame = false;
  bool fIsBvNo = false;
  TStencilTextList fTextList;
  QStringList fStencilTypes;  // "30*=30" pairs behind the thickness list

private:
  void deleteLayer(int32_t LayerID);
  QString companyText(const TStencilFrame* Frame) const;
  void placeTemplateTexts(const TStencilFrame& Frame);
  int32_t defThickFromList() const;

  StencilFrameUser fUser;
  std::unique_ptr<TQelBoard> mBoard;
  const TStencilFrame* fTemplate = nullptr;  // the focused template; owned by the frame list
  QStringList fThicknessItems;
  QStringList fFrameSystems;
  QString fHelp;
  int32_t fSavedId = 0;
};
