// background_gdi.cpp - background bitmaps through the system's own bitmap
// loader in the win32 build (see background.h): LoadImage reads the file,
// GetDIBits hands its pixels over as 32-bit rows, top row first.
#include "background.h"

#include <windows.h>

#include <vector>

#include "files.h"

namespace host::panel {

bool read_background(const std::string& path, Bitmap& out, std::string& error) {
    if (auto problem = check_regular_file(path, kMaxBackgroundFileBytes)) {
        error = problem->rfind(path + ": ", 0) == 0 ? problem->substr(path.size() + 2) : *problem;
        return false;
    }
    HANDLE image = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (image == nullptr) {
        error = "cannot be read as a BMP; save it again as an uncompressed 24-bit BMP";
        return false;
    }
    HBITMAP bitmap = static_cast<HBITMAP>(image);
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    int width = info.bmWidth, height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    if (width < 1 || height < 1 || width > kMaxBackgroundSide || height > kMaxBackgroundSide) {
        DeleteObject(bitmap);
        error = "is " + std::to_string(width) + " by " + std::to_string(height) + " pixels; at most " +
                std::to_string(kMaxBackgroundSide) + " a side is read";
        return false;
    }
    BITMAPINFO want{};
    want.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    want.bmiHeader.biWidth = width;
    want.bmiHeader.biHeight = -height;
    want.bmiHeader.biPlanes = 1;
    want.bmiHeader.biBitCount = 32;
    want.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    HDC dc = GetDC(nullptr);
    int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &want, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(bitmap);
    if (rows != height) {
        error = "cannot be read as a BMP; save it again as an uncompressed 24-bit BMP";
        return false;
    }
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
        out.rgb[i * 3] = pixels[i * 4 + 2];
        out.rgb[i * 3 + 1] = pixels[i * 4 + 1];
        out.rgb[i * 3 + 2] = pixels[i * 4];
    }
    return true;
}

}  // namespace host::panel
