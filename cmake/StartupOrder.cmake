# The functions the program runs while it starts and idles stand side by side in its code, in
# the list shell/startup.order (written by scripts/startup-order). Spread over the whole
# program they had it touch about 6 MB of its 9.4 MB of code to start; side by side they take
# about 1.3 MB. Each function gets a section of its own so that the linker can move it, and
# lld places them (GNU ld cannot; it is also several times slower with one section per
# function). Without lld the tree is built and linked as before.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" LARKSPUR_HAS_LLD)
if(LARKSPUR_HAS_LLD)
  add_compile_options(-ffunction-sections)
  add_link_options(-fuse-ld=lld)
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
