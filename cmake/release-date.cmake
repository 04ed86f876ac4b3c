# cmake/release-date.cmake -- the date of a release, as Debian's tools take
# it: the time in the trailer of the changelog's latest entry,
#
#    -- Name <address>  Tue, 22 Dec 2026 07:00:00 +0000
#
# in seconds since 1970-01-01 00:00:00 UTC, as dpkg-parsechangelog -STimestamp
# gives it, without needing dpkg-parsechangelog. The archives carry this date
# when the environment gives no SOURCE_DATE_EPOCH
# (cmake/packaging-archive.cmake), as the .deb does, so that every build of one
# release packs the same bytes on any machine with CMake; cmake -P can include
# this file alone.

# Sets 'out_var' to the time of the first trailer line in 'changelog' (the
# text of a Debian changelog), in seconds since the epoch; stops with an error
# if that line is missing or its date is malformed.
function(sq_stack_changelog_timestamp changelog out_var)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(date "[A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  set(time "([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])")
  if(NOT changelog MATCHES "\n -- [^\n]*>  ${date}${time}")
    message(FATAL_ERROR "The changelog's latest entry has no trailer line "
                        "' -- Name <address>  Tue, 22 Dec 2026 07:00:00 +0000'")
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND months ${CMAKE_MATCH_2} month)
  set(year ${CMAKE_MATCH_3})
  set(hours ${CMAKE_MATCH_4})
  set(minutes ${CMAKE_MATCH_5})
  set(seconds ${CMAKE_MATCH_6})
  set(sign ${CMAKE_MATCH_7})
  set(offset_hours ${CMAKE_MATCH_8})
  set(offset_minutes ${CMAKE_MATCH_9})
  if(month LESS 0)
    message(FATAL_ERROR "The changelog's latest trailer names no month: ${CMAKE_MATCH_2}")
  endif()
  # Two-digit fields without their leading zero, read as decimal numbers.
  foreach(field day hours minutes seconds offset_hours offset_minutes)
    string(REGEX REPLACE "^0([0-9])" "\\1" ${field} ${${field}})
  endforeach()

  # Days from 1970-01-01 to the date, counted in years that start in March,
  # so that a leap day is the last day of its year.
  if(month LESS 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 10")
  else()
    math(EXPR month "${month} - 2")
  endif()
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR days
       "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${day_of_year} - 719468")

  # The time of day is the offset's local time: 08:00 +0800 is 00:00 UTC.
  math(EXPR time "((${days} * 24 + ${hours}) * 60 + ${minutes}) * 60 + ${seconds}")
  math(EXPR offset "(${offset_hours} * 60 + ${offset_minutes}) * 60")
  if(sign STREQUAL "+")
    math(EXPR time "${time} - ${offset}")
  else()
    math(EXPR time "${time} + ${offset}")
  endif()
  set(${out_var} ${time} PARENT_SCOPE)
endfunction()

# Sets 'out_var' to the day of 'seconds' (since the epoch) in UTC, as
# YYYY-MM-DD: the man page's date. string(TIMESTAMP) reads the time from
# SOURCE_DATE_EPOCH when the environment gives it, which is set to
# 'seconds' for that call alone.
function(sq_stack_release_day seconds out_var)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(caller_epoch "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${seconds}")
  string(TIMESTAMP day "%Y-%m-%d" UTC)
  if(DEFINED caller_epoch)
    set(ENV{SOURCE_DATE_EPOCH} "${caller_epoch}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  set(${out_var} ${day} PARENT_SCOPE)
endfunction()
