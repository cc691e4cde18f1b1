#pragma once

#include <QString>

#include <memory>

class QLockFile;

// The program's guard against a second running copy: a lock file in the user's runtime folder.
// The lock records its owner's process, so a copy that crashed leaves no lasting lock behind.

// "<runtime folder>/<name>.lock"
QString instanceLockPath(const QString& name);

// Takes the lock for as long as the result lives. When another copy holds it, or the lock cannot
// be made at all, tells the user "<program> already running. Closing..." and returns nullptr.
std::unique_ptr<QLockFile> acquireInstanceLock(const QString& lockPath);
