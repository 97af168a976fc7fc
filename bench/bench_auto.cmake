kw_add_benchmark(bench_auto LIBS kw_auto kw_print kw_widgets)
target_sources(bench_auto PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/OrdersReport.cpp)
