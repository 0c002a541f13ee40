#pragma once
// The DirectX diagnostic object: a provider whose root container holds named child containers
// with typed properties. Win32::DxDiag registers the in-process implementation and lets tests set
// its properties.

#include "Win32/windows.h"

#define DXDIAG_DX9_SDK_VERSION 111

struct DXDIAG_INIT_PARAMS {
    DWORD dwSize;
    DWORD dwDxDiagHeaderVersion;
    BOOL bAllowWHQLChecks;
    LPVOID pReserved;
};

inline constexpr CLSID CLSID_DxDiagProvider = {0xA65B8071, 0x3BFE, 0x4213,
                                               {0x9A, 0x5B, 0x49, 0x1D, 0xA4, 0x46, 0x1C, 0xA7}};
inline constexpr IID IID_IDxDiagProvider = {0x9C6B4CB0, 0x23F8, 0x49CC,
                                            {0xA3, 0xED, 0x45, 0xA5, 0x50, 0x00, 0xA6, 0xD2}};
inline constexpr IID IID_IDxDiagContainer = {0x7D0F462F, 0x4064, 0x4862,
                                             {0xBC, 0x7F, 0x93, 0x3E, 0x50, 0x58, 0xC1, 0x0F}};

struct IDxDiagContainer : IUnknown {
    virtual HRESULT GetNumberOfChildContainers(DWORD* count) = 0;
    virtual HRESULT EnumChildContainerNames(DWORD index, LPWSTR name, DWORD nameSize) = 0;
    // A child by name; a dotted name walks down several levels ("DxDiag_SystemInfo").
    virtual HRESULT GetChildContainer(LPCWSTR name, IDxDiagContainer** child) = 0;
    virtual HRESULT GetNumberOfProps(DWORD* count) = 0;
    virtual HRESULT EnumPropNames(DWORD index, LPWSTR name, DWORD nameSize) = 0;
    // Copies the property into an initialised variant; E_INVALIDARG for an unknown name.
    virtual HRESULT GetProp(LPCWSTR name, VARIANT* value) = 0;
};

struct IDxDiagProvider : IUnknown {
    // Must be called once, with dwSize 16 and header version 111, before GetRootContainer.
    virtual HRESULT Initialize(DXDIAG_INIT_PARAMS* params) = 0;
    virtual HRESULT GetRootContainer(IDxDiagContainer** root) = 0;
};
