if(DRAFTKIT_SANITIZE)
  set(DRAFTKIT_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                              -fno-omit-frame-pointer)
  add_compile_options(${DRAFTKIT_SANITIZE_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  # Sanitized programs carry millions of relative relocations (the sanitizers' metadata); linked
  # position-dependent they start in half the time, which counts when CTest runs every test in a
  # process of its own.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
