# usage: cmake -DSOURCE_DIR=<tree> -P CheckIncludeBoundary.cmake
#
# The simulated exchange stands behind the platform layers' seams: no source outside it and
# its adapters includes one of its headers. Allowed besides the exchange itself:
#   - platform/tradehub/simulation/: the trade adapter, the simulation's implementation of the
#     trade back end;
#   - platform/tradelink/simulation/: the simulation's implementation of the trade connection's
#     far side (TradeServerLink);
#   - platform/portfoliostore/simulation/: the simulation's implementation of the position
#     manager's broker and market (CompositionVenue);
#   - platform/quotewire/simulation/: the simulation's implementation of the market-data API's
#     far side (MarketServerLink), its simulated market-data server;
#   - every tests/ folder and bench/: tests and benchmarks drive the simulation itself (its
#     manual clock and step, forced prices, injected faults), which no seam offers.
# Any other source that includes one fails the check.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "SOURCE_DIR must name the source tree")
endif()

set(ALLOWED
    "^platform/simexchange/"
    "^platform/tradehub/simulation/"
    "^platform/tradelink/simulation/"
    "^platform/portfoliostore/simulation/"
    "^platform/quotewire/simulation/"
    "(^|/)tests/"
    "^bench/")

# The tree's own folders; build folders (those holding a CMakeCache.txt) and hidden ones are
# not sources.
file(GLOB tops RELATIVE "${SOURCE_DIR}" LIST_DIRECTORIES true "${SOURCE_DIR}/*")
set(sources)
foreach(top IN LISTS tops)
    if(NOT IS_DIRECTORY "${SOURCE_DIR}/${top}" OR top MATCHES "^\\." OR EXISTS "${SOURCE_DIR}/${top}/CMakeCache.txt")
        continue()
    endif()
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.cpp"
         "${SOURCE_DIR}/${top}/*.hpp" "${SOURCE_DIR}/${top}/*.cc")
    list(APPEND sources ${found})
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
    message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()

set(failures)
set(reaching)
foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*simexchange/")
    if(NOT includes)
        continue()
    endif()
    list(APPEND reaching ${source})
    set(allowed FALSE)
    foreach(pattern IN LISTS ALLOWED)
        if(source MATCHES "${pattern}")
            set(allowed TRUE)
        endif()
    endforeach()
    if(NOT allowed)
        list(GET includes 0 first)
        string(STRIP "${first}" first)
        list(APPEND failures "${source}: ${first}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "the simulated exchange is reached outside its seams:\n  ${text}")
endif()
list(LENGTH reaching reached)
message(STATUS "${count} sources, ${reached} of them (the exchange, its adapters, tests) include the exchange")
