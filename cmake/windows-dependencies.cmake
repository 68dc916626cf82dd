# The Windows build's libraries: only the static archives scripts/windows-deps
# cross-built into O2T_WINDOWS_DEPS, and Windows' own system libraries.
# Defines the same PkgConfig:: targets the Linux build gets from pkg-config,
# so the rest of the build links them the same way.
if(NOT O2T_WINDOWS_DEPS OR NOT EXISTS "${O2T_WINDOWS_DEPS}/versions")
  message(FATAL_ERROR "O2T_WINDOWS_DEPS must name the prefix that scripts/windows-deps printed")
endif()

# Only the prefix's .pc files, never the Linux host's.
set(ENV{PKG_CONFIG_LIBDIR} "${O2T_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
find_package(PkgConfig REQUIRED)

# One static library as an imported target: every library of
# `pkg-config --static` that the prefix has is linked by its full path as a
# .a; an import library (.dll.a) there is refused, as it would make the
# .exe need a DLL; the rest (ws2_32, bcrypt, crypt32, ...) are Windows'.
function(o2t_windows_static_dependency name module)
  # Asked again at every configure: pkg_check_modules keeps its first answer
  # in the cache, which would hold on to an older prefix.
  unset(__pkg_config_checked_${name} CACHE)
  pkg_check_modules(${name} REQUIRED QUIET ${module})
  set(libraries "")
  foreach(library IN LISTS ${name}_STATIC_LIBRARIES)
    if(EXISTS "${O2T_WINDOWS_DEPS}/lib/lib${library}.a")
      list(APPEND libraries "${O2T_WINDOWS_DEPS}/lib/lib${library}.a")
    elseif(EXISTS "${O2T_WINDOWS_DEPS}/lib/lib${library}.dll.a")
      message(FATAL_ERROR "${O2T_WINDOWS_DEPS}/lib has only an import library of ${library}")
    else()
      list(APPEND libraries "${library}")
    endif()
  endforeach()
  add_library(PkgConfig::${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(PkgConfig::${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${${name}_STATIC_INCLUDE_DIRS}"
    INTERFACE_COMPILE_OPTIONS "${${name}_STATIC_CFLAGS_OTHER}"
    INTERFACE_LINK_LIBRARIES "${libraries}")
  message(STATUS "Windows: ${module} ${${name}_VERSION}, static: ${libraries}")
endfunction()

o2t_windows_static_dependency(CURL libcurl)
o2t_windows_static_dependency(LIBZIP libzip)
o2t_windows_static_dependency(LIBXML2 libxml-2.0)

# libstdc++, libgcc and winpthread go into the .exe, which then needs only
# the DLLs every Windows has.
add_link_options(-static)
