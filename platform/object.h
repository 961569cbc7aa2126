#pragma once
// Objects with a run-time class record: the kind of an object can be tested (IsKindOf) and an
// object can be created from its record (CreateObject), as documents, frames and views are made
// by their templates.
#include "platform/wintypes.h"

class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)();  // null: not creatable
    const CRuntimeClass* m_pBaseClass;

    // A new object of this class (null when the class cannot be created by record).
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const;

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

#define DECLARE_DYNAMIC(name)               \
public:                                     \
    static const CRuntimeClass class##name; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name) \
    DECLARE_DYNAMIC(name)       \
    static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(name, base)                                                        \
    const CRuntimeClass name::class##name = {#name, static_cast<int>(sizeof(name)), nullptr, \
                                             RUNTIME_CLASS(base)};                           \
    const CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

#define IMPLEMENT_DYNCREATE(name, base)                                                                  \
    CObject* name::CreateObject() { return new name; }                                                   \
    const CRuntimeClass name::class##name = {#name, static_cast<int>(sizeof(name)), &name::CreateObject, \
                                             RUNTIME_CLASS(base)};                                       \
    const CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

// The object as CLS when it is one (else null).
#define DYNAMIC_DOWNCAST(cls, object) dynamic_cast<cls*>(object)
#define STATIC_DOWNCAST(cls, object) dynamic_cast<cls*>(object)
