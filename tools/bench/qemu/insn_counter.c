/* Guest instruction counter for qemu-user, as a TCG plug-in: the total a program executes and,
 * on request, the share of each function of the main program.
 *
 *   cc -O2 -shared -fPIC -o insn_counter.so insn_counter.c
 *   qemu-aarch64 -L SYSROOT -plugin ./insn_counter.so -d plugin PROGRAM ARGS...
 *   qemu-aarch64 -L SYSROOT -plugin ./insn_counter.so,functions=20 -d plugin PROGRAM ARGS...
 *
 * At exit it prints "guest instructions: N"; with functions=K, then the K busiest functions, one
 * line each: count, share of the total, name. A function is the symbol of a translated block's
 * first instruction, so the program must carry its symbols; code without one (the C library,
 * libm, the loader, libraries opened with dlopen) is counted together under "?".
 *
 * Qemu 7.x ships no header for plug-ins, so the few entries used here are declared below from
 * the stable plug-in interface (version 1). Counting is inline: qemu adds a translated block's
 * instruction count to its counter every time the block runs, with no call into the plug-in. */
#include <inttypes.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id,
                                           void (*cb)(qemu_plugin_id_t, struct qemu_plugin_tb*));
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb* tb, enum qemu_plugin_op op,
                                              void* counter, uint64_t amount);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, void (*cb)(qemu_plugin_id_t, void*),
                                    void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t index);
const char* qemu_plugin_insn_symbol(const struct qemu_plugin_insn* insn);
void qemu_plugin_outs(const char* text);

#define EXPORTED __attribute__((visibility("default")))

EXPORTED int qemu_plugin_version = 1;

/* One counter per function name. A name's text stays alive as long as qemu runs, and the same
 * function usually comes back with the same pointer, which is tried before the text. */
struct function_count {
    const char* name;
    uint64_t count;
};
enum { kMaxFunctions = 1 << 16 };
static struct function_count functions[kMaxFunctions];
static size_t function_total;
static uint64_t unnamed; /* also the whole count when functions are not asked for */
static long shown;       /* functions=K; 0 counts only the total */

static uint64_t* counter_for(const char* name) {
    if (shown == 0 || name == NULL) return &unnamed;
    for (size_t i = 0; i < function_total; ++i)
        if (functions[i].name == name || strcmp(functions[i].name, name) == 0)
            return &functions[i].count;
    if (function_total == kMaxFunctions) return &unnamed;
    functions[function_total].name = name;
    return &functions[function_total++].count;
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    if (n == 0) return;
    const char* name = shown ? qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, 0)) : NULL;
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, counter_for(name), n);
}

static int busier_first(const void* a, const void* b) {
    const uint64_t x = ((const struct function_count*)a)->count;
    const uint64_t y = ((const struct function_count*)b)->count;
    return x < y ? 1 : x > y ? -1 : 0;
}

static void print_line(const char* format, uint64_t count, double share, const char* name) {
    char line[1024];
    snprintf(line, sizeof line, format, count, share, name);
    qemu_plugin_outs(line);
}

static void report(qemu_plugin_id_t id, void* userdata) {
    (void)id;
    (void)userdata;
    uint64_t total = unnamed;
    for (size_t i = 0; i < function_total; ++i) total += functions[i].count;
    char line[64];
    snprintf(line, sizeof line, "guest instructions: %" PRIu64 "\n", total);
    qemu_plugin_outs(line);
    if (shown == 0) return;

    const double percent = total > 0 ? 100.0 / (double)total : 0.0;
    qsort(functions, function_total, sizeof functions[0], busier_first);
    for (size_t i = 0; i < function_total && (long)i < shown; ++i)
        print_line("%14" PRIu64 " %5.1f%%  %s\n", functions[i].count,
                   (double)functions[i].count * percent, functions[i].name);
    print_line("%14" PRIu64 " %5.1f%%  %s\n", unnamed, (double)unnamed * percent,
               "? (no symbol: the C library, libm, the loader, dlopen'ed libraries)");
}

EXPORTED int qemu_plugin_install(qemu_plugin_id_t id, const void* info, int argc, char** argv) {
    (void)info;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "functions=", 10) != 0) {
            fprintf(stderr, "insn_counter: unknown argument %s (only functions=K)\n", argv[i]);
            return -1;
        }
        char* end;
        shown = strtol(argv[i] + 10, &end, 10);
        if (*end != '\0' || shown < 0) {
            fprintf(stderr, "insn_counter: functions= takes a count, not %s\n", argv[i] + 10);
            return -1;
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, report, NULL);
    return 0;
}
