#pragma once
// The application's services: the hooks the whole process shares (the profile store, the
// write-failure hook, the program settings, the score object creator, the old-file reader, the
// MIDI builder; later the MIDI ports, the clock and the devices) are held by one object.
//
// A service is a type with a member type Value, declared by the layer it belongs to beside its
// typed accessors:
//
//     struct ProfileStoreService { using Value = std::shared_ptr<ProfileStore>; };
//
// A value-initialised Value ("none") is the service's state until something installs one.
// The application installs its services at start with SetService; a test replaces one for a
// scope with ScopedService, which puts the former value back however the scope is left (an
// exception or a failed assertion included). Every call is safe from any thread; a reader gets
// a copy of the value.
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace ly {

class AppServices {
public:
    // The process's one object (never destroyed, so that services can be read during exit).
    static AppServices& Instance();

    template <class S>
    typename S::Value Get() {
        Slot<S>& slot = SlotOf<S>();
        std::lock_guard<std::mutex> lock(mutex_);
        return slot.value;
    }

    // Installs VALUE and returns the value it replaces.
    template <class S>
    typename S::Value Exchange(typename S::Value value) {
        Slot<S>& slot = SlotOf<S>();
        std::lock_guard<std::mutex> lock(mutex_);
        std::swap(slot.value, value);
        return value;
    }

private:
    AppServices() = default;

    struct SlotBase {
        virtual ~SlotBase() = default;
    };
    template <class S>
    struct Slot : SlotBase {
        typename S::Value value{};
    };

    template <class S>
    Slot<S>& SlotOf() {
        // Slots are never removed: the address found once stays valid.
        static Slot<S>* const slot = &static_cast<Slot<S>&>(
            FindOrAdd(std::type_index(typeid(S)), [] { return std::unique_ptr<SlotBase>(new Slot<S>()); }));
        return *slot;
    }
    SlotBase& FindOrAdd(std::type_index type, std::unique_ptr<SlotBase> (*make)());

    std::mutex mutex_;  // guards the slots' values
    std::mutex slotsMutex_;
    std::unordered_map<std::type_index, std::unique_ptr<SlotBase>> slots_;
};

template <class S>
typename S::Value GetService() {
    return AppServices::Instance().Get<S>();
}

// Installs VALUE as service S; returns the value it replaces.
template <class S>
typename S::Value SetService(typename S::Value value) {
    return AppServices::Instance().Exchange<S>(std::move(value));
}

// Service S holds VALUE while the guard lives; the former value comes back when it goes away.
template <class S>
class ScopedService {
public:
    explicit ScopedService(typename S::Value value) : previous_(SetService<S>(std::move(value))) {}
    ~ScopedService() { SetService<S>(std::move(previous_)); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    typename S::Value previous_;
};

}  // namespace ly
