#pragma once

#include "KvDataPacket.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Runs a Python script with an interpreter that has openpyxl (the independent
// reader and writer of workbooks); fails the test when there is none.
QString RunPython(const QString& script, const QStringList& arguments);

// Writes a file with these bytes (a broken packet, a file that is no workbook).
void WriteFile(const QString& path, const QByteArray& bytes);

// Makes a template with openpyxl: `body` is Python run with `ws` the first
// sheet and `wb` the workbook, saved to path.
void MakeTemplate(const QString& path, const QString& body);

// Reads a workbook back with openpyxl: {"max_row": n, "merged": [...],
// "cells": {"A1": {"v": value, "fmt": number format, "bold": bool, "fill": rgb}}}.
QJsonObject ReadWorkbook(const QString& path);

// The data packet of the published contracts as the export writes it, with
// n rows, and its one-row header.
KvDataPacket AvcpPacket(int rows);
KvDataPacket IntestazionePacket(const QString& text);
