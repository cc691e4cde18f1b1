/*
 * Puts a board, a component list and the assembly data manager together in memory, so a test can
 * run the manager without windows or a user. Features go straight onto layers that are created
 * when first asked for; after that the manager has to be refreshed before its list is searched by
 * component or designator. Questions the manager asks go through one message handler, which is
 * replaced for the lifetime of a scripted object and put back afterwards.
 */
#pragma once

// A small board for the assembly data manager's tests: component, copper and test-point layers
// built feature by feature, and scripted answers to the manager's questions.

#include "CompFixture.h"
#include "assembly/AdmModel.h"
#include "assembly/CompList.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <deque>

// The cast truncates towards zero, so half a unit is added with the sign of v to round to the
// nearest: 120.4 gives 120400000. int32_t limits this to about 2147 mm either way.
inline int32_t mm(double v) { return int32_t(v * 1e6 + (v < 0 ? -0.5 : 0.5)); }
inline TQelPoint mmPt(double x, double y) { return {mm(x), mm(y)}; }

// Sets the visibility on every call, so fetching a hidden layer again with the default argument
// shows it.
inline TQelLayerItem& shownLayer(TQelStepItem& step, int32_t id, bool visible = true) {
  TQelLayerItem* l = step.FLayers.GetFirstItemWithLayerID(id);
  if (!l) l = step.FLayers.Add(std::make_unique<TQelLayerItem>(id));
  l->FLayerID.SetVisible(visible);
  return *l;
}

// A round flash of the given diameter (mm) with optional test-point texts.
inline TQelFeature& addPad(TQelLayerItem& lay, double x, double y, double dia, const char* des = "",
                           const char* pin = "", const char* net = "") {
  TQelShape* shape = lay.FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(mm(dia), ShRound, 0.0f));
  auto pad = std::make_unique<TQelFePadItem>(mmPt(x, y), shape);
  pad->SetDes(QString::fromLatin1(des));
  pad->SetPinNr(QString::fromLatin1(pin));
  pad->SetNetName(QString::fromLatin1(net));
  pad->CalculateBoundingBox();
  TQelFeature& ref = *pad;
  lay.AddFeature(std::move(pad));
  return ref;
}

// Answers the manager's questions from a queue (Yes when it runs dry) and keeps every text asked.
class ScriptedMessages {
public:
  ScriptedMessages() {
    // The handler captures this, so the object must outlive its use; nested objects restore
    // correctly when destroyed in reverse order.
    fOld = setMessageHandler([this](const MessageRequest& r) {
      asked.append(r.text);
      requests.push_back(r);
      if (answers.empty()) return r.kind == MsgKind::Confirm ? mrYes : mrOk;
      const int a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  ~ScriptedMessages() { setMessageHandler(fOld); }
  QStringList asked;
  std::vector<MessageRequest> requests;
  std::deque<int> answers;

private:
  MessageHandler fOld;
};

// The manager is declared last and so is destroyed first, while the list it was built on and its
// board still exist.
struct AdmBoard {
  TQelBoard board{true};
  CompList list;
  adm::AssemblyDataManager adm{list};
  AdmBoard() { adm.SetBoard(&board); }
  TQelStepItem& step() { return *board.Step(); }
  TQelLayerItem& top() { return shownLayer(step(), adm::LayCompTop); }
  TQelLayerItem& bottom() { return shownLayer(step(), adm::LayCompBot); }
  void refresh() { adm.RefreshComponents(); }
  int rowOf(const TQelFeComponent* c, CompRowKind kind = CompRowKind::Instance) const {
    for (int i = 0; i < list.Count(); ++i)
      if (list.Row(i).kind == kind && list.Row(i).comp == c) return i;
    return -1;
  }
  int rowOfDes(const QString& des, CompRowKind kind = CompRowKind::Instance) const {
    for (int i = 0; i < list.Count(); ++i)
      if (list.Row(i).kind == kind && list.Row(i).comp && list.Row(i).comp->Des() == des) return i;
    return -1;
  }
  void selectOnly(std::initializer_list<int> rows) {
    for (int i = 0; i < list.Count(); ++i) list.SetSelected(i, false);
    for (int r : rows) list.SetSelected(r, true);
  }
};
