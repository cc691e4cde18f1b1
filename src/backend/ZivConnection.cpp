/*
 * Maps application IDs to their display names and back, and carries the connection settings to and
 * from the configuration file. Both name lookups share one table in which an entry's position is
 * its ID, so the order of the entries is part of the contract. Load and Save have to use the same
 * sections and keys, or a saved value would not be found at the next start.
 */
#include "backend/ZivConnection.h"

#include "platform/IniFile.h"

#include <array>

namespace {

// clang-format off
const std::array<const char*, kApplicationNameCount> kApplicationNames = {
    "Unknown",           "Engineers",        "Web Shop",          "Office",
    "Production",        "Warehouse",        "Invoicing",         "Quotation Service",
    "Stencil Service",   "Assembly Service", "Test Fixture",      "Depanel Tool",
    "Solder Pallet",     "Mechanical Parts", "Component Search",  "Price Editor",
    "Order Service",     "Mobile",           "Importer",          "Panel Editor",
    "Stencil Designer",  "Administration",
};
// clang-format on

const QString kSection = QStringLiteral("Connection");

}  // namespace

// The bounds check keeps an ID from outside from indexing past the table: 19 gives "Panel Editor",
// while -1 and 22 give an empty string.
QString TConnectionInfoZIV::AppName(int32_t appId) {
  if (appId < 0 || appId >= kApplicationNameCount) return {};
  return QString::fromLatin1(kApplicationNames[size_t(appId)]);
}

int32_t TConnectionInfoZIV::AppIdOfName(const QString& name) {
  for (int32_t i = 0; i < kApplicationNameCount; ++i)
    if (name.compare(QLatin1String(kApplicationNames[size_t(i)]), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

ConnectionSettings ConnectionSettings::Load(const QString& iniPath) {
  const TIniFile ini(iniPath);
  ConnectionSettings s;
  s.ServerUrl = ini.ReadString(kSection, QStringLiteral("ServerURL"), QString::fromLatin1(kDefaultServerUrl));
  s.ProxyHost = ini.ReadString(kSection, QStringLiteral("ProxyHost"), QString());
  s.ProxyPort = ini.ReadInteger(kSection, QStringLiteral("ProxyPort"), 0);
  s.ProxyUser = ini.ReadString(kSection, QStringLiteral("ProxyUser"), QString());
  s.TimeoutSeconds = ini.ReadInteger(kSection, QStringLiteral("TimeoutSeconds"), 60);
  // Zero or a negative number falls back to a minute, because TdmAccessZIV starts its call timer
  // with this value and a timer of 0 would expire at once.
  if (s.TimeoutSeconds <= 0) s.TimeoutSeconds = 60;
  s.LastUserName = ini.ReadString(QStringLiteral("Login"), QStringLiteral("UserName"), QString());
  return s;
}

void ConnectionSettings::Save(const QString& iniPath) const {
  TIniFile ini(iniPath);
  ini.WriteString(kSection, QStringLiteral("ServerURL"), ServerUrl);
  ini.WriteString(kSection, QStringLiteral("ProxyHost"), ProxyHost);
  ini.WriteInteger(kSection, QStringLiteral("ProxyPort"), ProxyPort);
  ini.WriteString(kSection, QStringLiteral("ProxyUser"), ProxyUser);
  ini.WriteInteger(kSection, QStringLiteral("TimeoutSeconds"), TimeoutSeconds);
  ini.WriteString(QStringLiteral("Login"), QStringLiteral("UserName"), LastUserName);
}
