kw_add_benchmark(bench_pagestore LIBS kw_auto kw_print kw_widgets)
target_sources(bench_pagestore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/OrdersReport.cpp)
