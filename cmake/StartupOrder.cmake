# The functions the program runs while it starts and idles stand side by side in its code, in
# the list shell/startup.order (written by scripts/startup-order). Spread over the whole
# program they had it touch about 6 MB of its 9.4 MB of code to start; side by side they take
# about 1.3 MB. Each function gets a section of its own so that the linker can move it, and
# lld places them (GNU ld cannot; it is also several times slower with one section per
# function). Without lld the tree is built and linked as before.
include(CheckLinkerFlag)
include(CheckCXXSourceRuns)
check_linker_flag(CXX "-fuse-ld=lld" LARKSPUR_HAS_LLD)
if(LARKSPUR_HAS_LLD)
  add_compile_options(-ffunction-sections)
  add_link_options(-fuse-ld=lld)
endif()

# lld 16 also packs the relative relocations of a position-independent program into a short
# bitmap (-z pack-relative-relocs) that glibc 2.36 and later read: the loader then reads about
# 10 KB of the program's relocation table to start instead of 680 KB, and the idle program
# holds 0.35 MB less. Used when that lld is installed and a program so linked runs here.
find_program(LARKSPUR_LLD16 ld.lld PATHS /usr/lib/llvm-16/bin NO_DEFAULT_PATH)
if(LARKSPUR_HAS_LLD AND LARKSPUR_LLD16)
  get_filename_component(lld16_dir ${LARKSPUR_LLD16} DIRECTORY)
  set(CMAKE_REQUIRED_LINK_OPTIONS -B${lld16_dir} -fuse-ld=lld -Wl,-z,pack-relative-relocs)
  # A table of pointers is relocated at load: the program runs only if the loader read it.
  check_cxx_source_runs([[
    static const char* const names[] = {"a", "b"};
    int main(int argc, char**) { return names[argc][0] == 'b' ? 0 : 1; }]]
    LARKSPUR_PACKS_RELOCATIONS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(LARKSPUR_PACKS_RELOCATIONS)
    add_link_options(-B${lld16_dir} -Wl,-z,pack-relative-relocs)
  endif()
endif()

# lks_order_startup_code(target): links `target` with its start-up functions side by side.
function(lks_order_startup_code target)
  if(LARKSPUR_HAS_LLD)
    set(order ${PROJECT_SOURCE_DIR}/shell/startup.order)
    # Names the build at hand does not have (inlined there, or gone since) are passed over.
    target_link_options(${target} PRIVATE "LINKER:--symbol-ordering-file=${order}"
                        "LINKER:--no-warn-symbol-ordering")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
  endif()
endfunction()
