#pragma once

#include <QDateTime>
#include <QUuid>

#include <functional>

// The current time and new GUIDs, injectable so that writers that stamp dates or GUIDs are
// byte-exact in tests.
QDateTime currentDateTime();
QUuid newGuid();

// Tests fix the clock and the GUID sequence; an empty function restores the real ones.
void setClockForTesting(std::function<QDateTime()> clock);
void setGuidSourceForTesting(std::function<QUuid()> source);

// Delphi's TDateTime: days since 1899-12-30, the fraction the time of day.
double toDelphiDateTime(const QDateTime& dt);
QDateTime fromDelphiDateTime(double days);
