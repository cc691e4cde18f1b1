#pragma once

// A test that needs an outside program: skipped where the program is missing, failed under CI,
// where a missing program means a lost install step. Every test folder asks through these, so the
// rule and the message that names the package to install are one:
//   QEL_REQUIRE_PEER("unzip", "gerbv");         // programs looked up on PATH
//   if (!haveEzdxf()) QEL_PEER_MISSING("python3-ezdxf");  // a peer found some other way
//   const bool checked = peerPresent("gerbv");  // a check left out, or failed under CI
// A skip for any other reason is listed in tests/skips-allowed.txt with its reason, or CI fails.

#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <string>

namespace peertest {

// The Debian package that provides the program (scripts/install-deps installs each of them); a
// name that is no program here is taken as the package's own.
inline QString debianPackage(const QString& program) {
  // clang-format off
  static const struct { const char* program; const char* package; } kPackages[] = {
      {"7z", "p7zip-full"},           {"admesh", "admesh"},
      {"bsdtar", "libarchive-tools"}, {"cmp", "diffutils"},
      {"compare", "imagemagick"},     {"compress", "ncompress"},
      {"convert", "imagemagick"},     {"dbus-run-session", "dbus"},
      {"de_DE.UTF-8", "locales"},     {"DRAWEXE", "occt-draw"},
      {"dmtxread", "dmtx-utils"},     {"dmtxwrite", "dmtx-utils"},
      {"gerbv", "gerbv"},             {"gnome-keyring-daemon", "gnome-keyring"},
      {"hp2xx", "hp2xx"},             {"identify", "imagemagick"},
      {"jq", "jq"},                   {"lsar", "unar"},
      {"magick", "imagemagick"},      {"occt-draw", "occt-draw"},
      {"openscad", "openscad"},       {"pcb-rnd", "pcb-rnd-core"},
      {"pdfinfo", "poppler-utils"},   {"pdftoppm", "poppler-utils"},
      {"pdftotext", "poppler-utils"}, {"pdfimages", "poppler-utils"},
      {"pdffonts", "poppler-utils"},  {"python3", "python3"},
      {"qpdf", "qpdf"},               {"rs274", "linuxcnc-uspace"},
      {"rsvg-convert", "librsvg2-bin"}, {"secret-tool", "libsecret-tools"},
      {"soffice", "libreoffice-calc-nogui"}, {"tar", "tar"},
      {"unar", "unar"},               {"uncompress", "ncompress"},
      {"unzip", "unzip"},             {"xmllint", "libxml2-utils"},
      {"xvfb-run", "xvfb"},           {"zbarimg", "zbar-tools"},
      {"zip", "zip"},
  };
  // clang-format on
  for (const auto& row : kPackages)
    if (program == QLatin1String(row.program)) return QString::fromLatin1(row.package);
  return program;
}

inline bool onPath(const QString& program) {
  return !QStandardPaths::findExecutable(program).isEmpty();
}

inline bool underCi() { return qEnvironmentVariableIsSet("CI"); }

// "gerbv, unzip are not installed (scripts/install-deps installs the Debian packages gerbv unzip)".
// Of several peers, those missing from PATH are named; when all are there (the missing one is a
// Python module, a locale, a program's feature), all of them.
inline std::string missingMessage(std::initializer_list<QString> peers) {
  QStringList missing;
  for (const QString& peer : peers)
    if (!onPath(peer)) missing << peer;
  if (missing.isEmpty()) missing = QStringList(peers);
  QStringList packages;
  for (const QString& peer : missing)
    if (!packages.contains(debianPackage(peer))) packages << debianPackage(peer);
  return QStringLiteral("%1 %2 not installed (scripts/install-deps installs the Debian package%3 %4)")
      .arg(missing.join(QStringLiteral(", ")), missing.size() > 1 ? QStringLiteral("are") : QStringLiteral("is"),
           packages.size() > 1 ? QStringLiteral("s") : QString(),
           packages.join(QLatin1Char(' ')))
      .toStdString();
}

// For a check that is left out when its peer is missing: false then, and a failure under CI.
inline bool peerPresent(const QString& program) {
  if (onPath(program)) return true;
  if (underCi()) ADD_FAILURE() << missingMessage({program});
  return false;
}

}  // namespace peertest

using peertest::peerPresent;

// Ends the test (or the helper it is in, as GTEST_SKIP does) because these peers are missing.
#define QEL_PEER_MISSING(...)                                                      \
  do {                                                                             \
    const std::string qelPeerMessage = ::peertest::missingMessage({__VA_ARGS__});  \
    if (::peertest::underCi()) FAIL() << qelPeerMessage;                           \
    GTEST_SKIP() << qelPeerMessage;                                                \
  } while (false)

// Ends the test because the shared corpus of real CAM files, which CI machines have beside the
// clone, is not there.
#define QEL_CORPUS_MISSING()                                                               \
  do {                                                                                     \
    const std::string qelCorpusMessage =                                                   \
        "the shared corpus is not at " + corpusDir().toStdString();                         \
    if (::peertest::underCi()) FAIL() << qelCorpusMessage;                                 \
    GTEST_SKIP() << qelCorpusMessage;                                                      \
  } while (false)

// Ends the test unless every one of the programs is on PATH.
#define QEL_REQUIRE_PEER(...)                                                      \
  do {                                                                             \
    bool qelPeersFound = true;                                                     \
    for (const QString& qelPeer : std::initializer_list<QString>{__VA_ARGS__})     \
      qelPeersFound = qelPeersFound && ::peertest::onPath(qelPeer);                \
    if (!qelPeersFound) QEL_PEER_MISSING(__VA_ARGS__);                             \
  } while (false)
