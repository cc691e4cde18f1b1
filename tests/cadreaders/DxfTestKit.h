#pragma once

// Small DXF texts for the DXF tests, and the Python interpreter that has ezdxf.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <initializer_list>

// Group-code and value lines, each ended by CR LF.
inline QByteArray dxfPairs(std::initializer_list<const char*> lines) {
  QByteArray out;
  for (const char* l : lines) out += QByteArray(l) + "\r\n";
  return out;
}

inline QByteArray dxfSection(const char* name, const QByteArray& body) {
  return "0\r\nSECTION\r\n2\r\n" + QByteArray(name) + "\r\n" + body + "0\r\nENDSEC\r\n";
}

inline QByteArray dxfFile(const QByteArray& sections) {
  return sections + "0\r\nEOF\r\n";
}

// An interpreter that imports ezdxf (the system's before a user's own), or empty. Asked once a
// program: each probe starts Python and loads ezdxf, a second of CPU.
inline QString ezdxfPython() {
  static const QString found = [] {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
      QProcess p;
      p.start(QString::fromLatin1(candidate),
              {QStringLiteral("-c"), QStringLiteral("import ezdxf")});
      if (p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return QString::fromLatin1(candidate);
    }
    return QString();
  }();
  return found;
}
