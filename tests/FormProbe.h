#pragma once
// The tests' and benchmarks' window into the window's private steps.
#include "app/Unit1.h"

class TQWFormProbe
{
public:
    static void PlaySelectedFile(TQWForm* f) { f->PlaySelectedFile(); }
    static bool AdvanceStep(TQWForm* f) { return f->AdvanceStep(); }
    static void ListFolder(TQWForm* f, const QString& folder, int kind) { f->ListFolder(folder, kind); }
    static void SearchTree(TQWForm* f, const QString& root) { f->SearchTree(root); }
    static int PackedPictureToBitmap(TQWForm* f, const QString& file, TMemoryStream* out)
    {
        return f->PackedPictureToBitmap(file, out);
    }
};
