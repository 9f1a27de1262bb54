// A compute shader that binds nothing.
[numthreads(1, 1, 1)]
void main()
{
}
