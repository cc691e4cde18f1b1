#pragma once

#include <QString>

#include <cstdint>

// Where the program keeps its files, and what it knows of its own version.

// The maker's folder name, the program file's name (the executable, without extension), the
// product's name and the application's title: the one place that names them.
inline constexpr char kMakerName[] = "Tarnis";
inline constexpr char kProgramName[] = "tarnis";
inline constexpr char kProductName[] = "Tarnis Quorvane";
inline constexpr char kApplicationTitle[] = "Tarnis Quorvane for Engineers";

// The per-user configuration file: "<local data>/<maker>/<program>.ini"; the folder is created.
// Never fails: falls back to the data folder itself, then to the program's own folder.
QString ConfigIniPath();
// The link filters' working copy, "Filters.ini" in the temporary folder.
QString FiltersIniPath();
// The user's temporary folder with a trailing '/', created when missing: a folder of this user's
// own, mode 0700, inside the system's temporary folder. Raises EFileError with the system's
// error text when it cannot be made, or when it exists but is not a folder of this user's.
QString GetTempFolder();
// The program's own temporary folder: GetTempFolder() plus the program's name, created.
QString GetAppTempFolder();
// These delete files only, never folders; names compare without regard to case.
void ClearAppTempFolder();
// The files in GetTempFolder() whose names start with prefix; an empty prefix deletes nothing.
void DeleteTempFiles(const QString& prefix);
// The files in GetAppTempFolder() with that extension ("123" or ".123"); "" deletes nothing.
void DeleteAppTempFilesByExt(const QString& ext);
// A product's temporary files carry its number as their extension.
void DeleteAppTempFilesByNumber(const QString& number);
// The maker's job folder at the root of the file system, "/Ruvaroror/job/": where it exists, the
// automatic linking leaves its statistics on the clipboard.
QString GetMakerJobFolder();
// The user's documents folder, without a trailing '/'.
QString GetDocumentsFolder();
// Where the system's shared libraries live, without a trailing '/'.
QString GetSystemFolder();

// The version information the build stamps into the program: "FileDescription", "FileVersion",
// "ProductName", "InternalName", "CompanyName"; "" for other keys.
QString GetVersionInfoValue(const QString& key);
int32_t GetBuildNumber();
QString GetBuildNumberText();

// Tests point every folder above into a scratch folder; an empty path restores the defaults.
void setAppPathsRootForTesting(const QString& root);
