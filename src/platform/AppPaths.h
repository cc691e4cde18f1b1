#pragma once

#include <QString>

#include <cstdint>

// Where the program keeps its files, and what it knows of its own version.

// The per-user configuration file: "<local data>/<maker>/<program>.ini"; the folder is created.
// Never fails: falls back to the data folder itself, then to the program's own folder.
QString ConfigIniPath();
// The link filters' working copy, "Filters.ini" in the temporary folder.
QString FiltersIniPath();
// The system's temporary folder with a trailing '/', created when missing.
QString GetTempFolder();
// The program's own temporary folder: GetTempFolder() plus the program's name, created.
QString GetAppTempFolder();
void ClearAppTempFolder();
void DeleteTempFiles(const QString& prefix);
void DeleteAppTempFilesByExt(const QString& ext);
void DeleteAppTempFilesByNumber(const QString& number);
QString GetDocumentsFolder();
QString GetSystemFolder();

// The version information the build stamps into the program: "FileDescription", "FileVersion",
// "ProductName", "InternalName", "CompanyName"; "" for other keys.
QString GetVersionInfoValue(const QString& key);
int32_t GetBuildNumber();
QString GetBuildNumberText();

// Tests point every folder above into a scratch folder; an empty path restores the defaults.
void setAppPathsRootForTesting(const QString& root);
