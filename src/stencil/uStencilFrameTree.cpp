/*
 * Builds the designer's frame list from the loaded frames. StencilFrameTreeRows first finds out
 * whether the list holds active company frames, then keeps the active frames that
 * StencilFrameOffered allows and words each as a row. FrameTreeRowMatches filters finished rows by
 * their texts, so it depends on what the row builder wrote into them.
 */
#include "stencil/uStencilFrameTree.h"

#include "platform/NumberFormat.h"

namespace {

constexpr int32_t kGenericFrame = 1;
constexpr int32_t kAnnotatedFrame = 2;
constexpr int32_t kFirstCompanyFrameId = 100;  // IDs below are the public standard frames
constexpr int32_t kOfficeHiddenFrame = 10782;  // a campaign frame one sales office does not sell
constexpr int32_t kOfficeWithoutIt = 5;

}  // namespace

bool CompanyHasOwnFrames(const TStencilFrameList& Frames) {
  // An inactive company frame does not count, so switching off the last one brings the standard
  // frames back.
  for (qsizetype i = 0; i < Frames.Count(); ++i)
    if (Frames.Items(i)->OwnerId() != 0 && Frames.Items(i)->Active()) return true;
  return false;
}

bool StencilFrameOffered(const TStencilFrame& Frame,
                         const FrameTreeUser& User,
                         bool OwnFrames,
                         bool ShowAll) {
  const TStencilFrame& f = Frame;
  // Once there are company frames, those without an owner disappear unless ShowAll is set;
  // campaign frames stay in either case.
  if (!User.allowOffice && OwnFrames && !ShowAll && f.OwnerId() == 0 && !f.Campaign()) return false;
  // Without company frames, only IDs below 100 and campaign frames remain: 99 is offered, 100 is
  // not. ShowAll makes no difference here.
  if (!User.allowOffice && !OwnFrames && f.Id() >= kFirstCompanyFrameId && !f.Campaign())
    return false;
  // This test also applies to office users, who pass both tests above.
  return f.Id() != kOfficeHiddenFrame || User.officeId != kOfficeWithoutIt;
}

std::vector<FrameTreeRow> StencilFrameTreeRows(const TStencilFrameList& Frames,
                                               const FrameTreeUser& User,
                                               bool ShowAll,
                                               bool& OwnFrames) {
  OwnFrames = CompanyHasOwnFrames(Frames);
  std::vector<FrameTreeRow> rows;
  for (qsizetype i = 0; i < Frames.Count(); ++i) {
    const TStencilFrame& f = *Frames.Items(i);
    if (!f.Active() || !StencilFrameOffered(f, User, OwnFrames, ShowAll)) continue;
    FrameTreeRow row;
    // Points into Frames, so the rows must be rebuilt after the list is cleared or reloaded.
    row.frame = &f;
    row.id = f.Id();
    const bool generic = f.Id() == kGenericFrame || f.Id() == kAnnotatedFrame;
    row.caption = f.Id() == kGenericFrame     ? QStringLiteral("Generic frame")
                  : f.Id() == kAnnotatedFrame ? QStringLiteral("Annotated frame")
                                              : f.Name();
    // A frame sized only when used (the campaign frame, a registration system) has no size of
    // its own: "0x0" would read as a frame of no size.
    const bool sized = f.SizeX() > 0 && f.SizeY() > 0;
    row.size = generic ? QStringLiteral("Enter size")
               : sized ? QString::number(Round(f.SizeX())) + QLatin1Char('x') +
                             QString::number(Round(f.SizeY()))
                       : QString();
    // -1 stands for no default and leaves the column blank, here and for the reduction.
    row.thickness = f.DefThick() == -1 ? QString() : QString::number(f.DefThick());
    // The reduction is shown as the negative it is; no reduction is a plain "0", not "-0".
    row.reduction = f.DefRed() == -1 ? QString()
                    : f.DefRed() == 0 ? QStringLiteral("0")
                                      : QStringLiteral("-") + QString::number(f.DefRed());
    row.hint = QStringLiteral("Frame id: ") + QString::number(f.Id());
    if (User.allowOffice)
      row.owner = f.CompanyName().isEmpty() ? QStringLiteral("public") : f.CompanyName();
    row.red = generic;
    rows.push_back(row);
  }
  if (!OwnFrames) {
    // This row keeps a null frame and ID 0, so code that uses a row must check the pointer first.
    FrameTreeRow define;
    define.caption = QStringLiteral("Define a frame");
    rows.push_back(define);
  }
  return rows;
}

bool FrameTreeRowMatches(const FrameTreeRow& Row, const QString& Filter) {
  const QString f = Filter.toLower();
  if (f.isEmpty()) return true;
  // The hint holds the ID, so "12" also finds "Frame id: 112". The owner is filled for office
  // users only, so a company search finds nothing by owner for others.
  return Row.owner.toLower().contains(f) || Row.caption.toLower().contains(f) ||
         Row.hint.toLower().contains(f);
}
