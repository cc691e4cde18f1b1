#include "camimport/ODBJobOpen.h"

#include "board/QelData.h"
#include "cadreaders/QelODBParser.h"
#include "geometry/QelBase.h"
#include "platform/Archive.h"
#include "platform/Cancellation.h"

#include <algorithm>
#include <utility>

ODBJobOpen::ODBJobOpen(QByteArray archive)
    : fWorker([this, archive = std::move(archive)] { run(archive); }) {}

ODBJobOpen::~ODBJobOpen() = default;

void ODBJobOpen::run(const QByteArray& bytes) {
  Archive archive(bytes, QString(), CamArchiveLimits());
  fMembers = std::max(1, archive.Count());
  auto members = std::make_unique<TODBMembers>();
  archive.ReadAll([&](const ArchiveMember& m, const QByteArray& data) {
    ThrowIfCancelled();
    members->add(m.name, data);
    ++fUnpacked;
  });
  QelProgress().Init(1);  // the job tells how much of its layers it has read
  fReadingLayers = true;
  auto job = std::make_unique<TODBJob>(*members, QString());
  fOpened = {std::move(members), std::move(job)};
}

QString ODBJobOpen::Info() const {
  return fReadingLayers ? QStringLiteral("Reading the job's layers")
                        : QStringLiteral("Reading the ODB++ archive");
}

int ODBJobOpen::Percent() const {
  // Unpacking is the first third, as long as it takes on a large job.
  if (!fReadingLayers) return fMembers > 0 ? fUnpacked * 33 / fMembers : 0;
  return 33 + int(QelProgress().Fraction * 67);
}

std::optional<ODBJobOpen::Opened> ODBJobOpen::Finish() {
  if (!fWorker.Finish()) return std::nullopt;
  const TQelBoard* board = fOpened.job ? fOpened.job->Board() : nullptr;
  if (!board || !board->Step()) return std::nullopt;  // "Cancel" to the step question
  return std::move(fOpened);
}
