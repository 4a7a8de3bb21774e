// Private definitions of the two C library symbols that the static C++ runtime of this toolchain
// expects and that older C libraries lack (__libc_single_threaded from glibc 2.32,
// _dl_find_object from 2.35). Linked into every plug-in binary, which links against an older C
// library, so the binary needs neither and loads on older systems; both stay local to it.
#include <dlfcn.h>
#include <link.h>
#include <sys/single_threaded.h>

#include <cstdint>

// The runtime skips its atomic reference counts while this says single-threaded. A host may run
// the plug-in on several threads, so it never says so.
extern "C" {
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;
}

#if !DLFO_STRUCT_HAS_EH_DBASE && !DLFO_STRUCT_HAS_EH_COUNT
// The DWARF unwinder finds the exception tables of the object that holds a code address through
// this call (32-bit ARM unwinds by other means). The same answer, from the loaded objects'
// program headers.
namespace {

struct ObjectSearch {
    uintptr_t address;
    dl_find_object* result;
};

int findObjectOf(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ObjectSearch*>(data);
    uintptr_t start = UINTPTR_MAX, end = 0;
    bool holdsAddress = false;
    void* ehFrame = nullptr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const uintptr_t from = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_GNU_EH_FRAME) ehFrame = reinterpret_cast<void*>(from);
        if (segment.p_type != PT_LOAD) continue;
        const uintptr_t to = from + segment.p_memsz;
        if (from < start) start = from;
        if (to > end) end = to;
        if (search->address >= from && search->address < to) holdsAddress = true;
    }
    if (!holdsAddress) return 0;
    *search->result = dl_find_object{};
    search->result->dlfo_map_start = reinterpret_cast<void*>(start);
    search->result->dlfo_map_end = reinterpret_cast<void*>(end);
    search->result->dlfo_eh_frame = ehFrame;
    return 1;  // found: stops the walk
}

}  // namespace

// 0 and the object's mapping and exception table header, or -1 where no object holds address.
extern "C" __attribute__((visibility("hidden"))) int _dl_find_object(
    void* address, dl_find_object* result) noexcept {
    ObjectSearch search{reinterpret_cast<uintptr_t>(address), result};
    return dl_iterate_phdr(findObjectOf, &search) != 0 ? 0 : -1;
}
#endif
