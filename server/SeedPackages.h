#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace server {

// The product files of the seeded demo products, made by the board model so that a new user can
// open them as real products and make packages of them: 100001 a four-layer board with its files
// list, a user document and the route table of its rout layer (every board and panel has one),
// 100002 a panel of it, 100003 an assembly over 100001 (component layers in its board, an X2
// Gerber file (top paste) with an older copy, an RS-274-D file and a spreadsheet), 100005 a
// two-layer board,
// 100060 a mechanical part with its 3-D model "image.stl" and no board. Other products get a
// package without a board. nvps goes in as BoardSpecs.txt.
QByteArray seedProductFile(const QString& prodNo, const QString& nvps);
// The mechanical part's model: a closed L-shaped bracket, binary STL in millimetres.
QByteArray seedStlModel();
// The off-the-shelf product's picture (its "addl" field): a JPEG.
QByteArray seedProductPicture();
// Whether a product file is still as the server seeded it ("Published=seed"), not published since.
bool IsSeedPackage(const QByteArray& productFile);
// A product file (marked as such) with members added, each a name and its bytes.
QByteArray withMembers(QByteArray productFile,
                       const QList<std::pair<QString, QByteArray>>& members);

}  // namespace server
