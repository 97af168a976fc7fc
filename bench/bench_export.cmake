kw_add_benchmark(bench_export LIBS kw_export kw_print kw_widgets)
