/*
 * Builds the XML as strings, from the inside out: objectXml makes elements for the objects
 * argument of frameXml, and framesXml puts the root element around one or more joined frames.
 * Arguments are inserted without escaping, so they may carry markup, but a plain text with < or &
 * would break the document.
 */
#pragma once

// Small frames documents for the frame-set tests.

#include <QString>

// One frame element with every child; extra is put inside before "FrameObjects".
inline QString frameXml(const QString& descr,
                        const QString& width = QStringLiteral("300000000"),
                        const QString& extra = QString(),
                        const QString& objects = QString()) {
  // All four values go in through one arg call, which replaces the markers in a single pass.
  // Chained calls would also replace a %1 or %2 that came in with an argument.
  return QStringLiteral(
             "<TarnisFrame><Descr>%1</Descr><Prefix>AB</Prefix><Width>%2</Width>"
             "<Height>200000000</Height><Left>10000000</Left><Top>12000000</Top>"
             "<Right>10000000</Right><Bottom>12000000</Bottom><BoardSpace>2400000</BoardSpace>"
             "<RouteDiam>2400000</RouteDiam><OuterFill>True</OuterFill><BackoffO>1000000</BackoffO>"
             "<BackoffI>2000000</BackoffI><Venting>0</Venting><FrameID>7</FrameID>%3"
             "<FrameObjects>%4</FrameObjects></TarnisFrame>")
      .arg(descr, width, extra, objects);
}

inline QString objectXml(const QString& style,
                         const QString& descr,
                         const QString& sizeX = QStringLiteral("3000000"),
                         const QString& xpos = QStringLiteral("LeftRight"),
                         const QString& rot = QStringLiteral("0")) {
  // %BATCHNAME% survives into the result because arg treats only a percent sign with a number as a
  // marker.
  return QStringLiteral(
             "<FrameObject><Style>%1</Style><Descr>%2</Descr><LayerSet>3883</LayerSet>"
             "<SizeX>%3</SizeX><SizeY>0</SizeY><XPos>%4</XPos><YPos>TopBottom</YPos>"
             "<OffsetX>5000000</OffsetX><OffsetY>5000000</OffsetY><Content>LOT "
             "%BATCHNAME%</Content>"
             "<Rot>%5</Rot><Backoff>0</Backoff><Mirror>false</Mirror><Invert>false</Invert>"
             "<PreventScaling>false</PreventScaling></FrameObject>")
      .arg(style, descr, sizeX, xpos, rot);
}

inline QString framesXml(const QString& frames) {
  return QStringLiteral("<TarnisFrames>") + frames + QStringLiteral("</TarnisFrames>");
}
