#include "router/windows_code_pages.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// mlang.h needs the types of windows.h, so their order must stay.
// clang-format off
#include <windows.h>
#include <mlang.h>
// clang-format on

#ifdef __CRT_UUID_DECL
// MinGW-w64's mlang.h declares the interface without its id.
__CRT_UUID_DECL(
    IMultiLanguage2, 0xdccfc164, 0x2b38, 0x11d2, 0xb7, 0xec, 0x00, 0xc0, 0x4f, 0x8f, 0x5d, 0x9a)
#endif

namespace {

// Looks the name up in Windows' charset database (MLang), which knows the
// names and aliases of the web's encodings.
std::optional<unsigned> look_up_charset(IMultiLanguage2& languages, const QString& charset)
{
    BSTR name = SysAllocString(reinterpret_cast<const wchar_t*>(charset.utf16()));
    if (!name)
        return std::nullopt;
    MIMECSETINFO info{};
    const HRESULT found = languages.GetCharsetInfo(name, &info);
    SysFreeString(name);
    if (FAILED(found))
        return std::nullopt;
    return info.uiInternetEncoding;
}

} // namespace

std::optional<unsigned> windows_code_page(const QString& charset)
{
    // Threads without COM get it for the look-up only.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::optional<unsigned> code_page;
    IMultiLanguage2* languages = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_CMultiLanguage,
                                   nullptr,
                                   CLSCTX_INPROC_SERVER,
                                   __uuidof(IMultiLanguage2),
                                   reinterpret_cast<void**>(&languages)))) {
        code_page = look_up_charset(*languages, charset);
        languages->Release();
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return code_page;
}

std::optional<QString> decode_code_page(const QByteArray& bytes, unsigned code_page)
{
    if (bytes.isEmpty())
        return QString();
    const int size = int(bytes.size());
    const int length =
        MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.constData(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    QString text(length, Qt::Uninitialized);
    MultiByteToWideChar(code_page,
                        MB_ERR_INVALID_CHARS,
                        bytes.constData(),
                        size,
                        reinterpret_cast<wchar_t*>(text.data()),
                        length);
    return text;
}
