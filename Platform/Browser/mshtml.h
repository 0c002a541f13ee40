/*
 * Declares the document interface, whose get_body answers the body as an IHTMLElement, and
 * IHTMLElement2, whose two getters give the body's scroll height and width.
 */
#pragma once
// The page document's interfaces: the document with its body, and the body's scroll size.

#include "Browser/exdisp.h"

inline constexpr IID IID_IHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0,
                                           {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
inline constexpr IID IID_IHTMLElement = {0x3050F1FF, 0x98B5, 0x11CF,
                                         {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline constexpr IID IID_IHTMLElement2 = {0x3050F434, 0x98B5, 0x11CF,
                                          {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

// Adds no calls of its own to IDispatch; the scroll size is read through IHTMLElement2.
struct IHTMLElement : IDispatch {
};

struct IHTMLElement2 : IDispatch {
    virtual HRESULT get_scrollHeight(long* height) = 0;
    virtual HRESULT get_scrollWidth(long* width) = 0;
};

struct IHTMLDocument2 : IDispatch {
    virtual HRESULT get_body(IHTMLElement** body) = 0;
};
