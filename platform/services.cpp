/*
 * Makes the process's one service table and adds a slot at the first request for its type, under
 * slotsMutex_.
 */
#include "platform/services.h"

namespace ly {

AppServices& AppServices::Instance() {
    static AppServices* const services = new AppServices();
    return *services;
}

AppServices::SlotBase& AppServices::FindOrAdd(std::type_index type, std::unique_ptr<SlotBase> (*make)()) {
    std::lock_guard<std::mutex> lock(slotsMutex_);
    std::unique_ptr<SlotBase>& slot = slots_[type];
    if (!slot) slot = make();
    return *slot;
}

}  // namespace ly
